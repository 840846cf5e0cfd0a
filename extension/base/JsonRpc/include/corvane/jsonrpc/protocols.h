// Message types: what each JSON-RPC method carries, told by a class per method.
//
//   struct TShutdownRequest final : TRequestType<TVoid, TVoid> {
//     std::string_view Method() const override { return "shutdown"; }
//   };
//   connection.RegisterProtocol(MessageType<TShutdownRequest>());
//
// A message type is never instantiated by its users: `MessageType<T>()` is the one shared
// instance, and `TRequestOrNotificationClass` the reference the tables hold. Type
// operations answer null where the method has no such type.
#pragma once

#include <functional>
#include <string_view>

#include "corvane/jsonrpc/messages.h"

namespace corvane::jsonrpc {

using json::serialization::TypeInfo;

class TRequestOrNotificationType {
public:
  virtual ~TRequestOrNotificationType() = default;
  virtual std::string_view Method() const = 0;
  virtual const TypeInfo *ParamsType() const { return nullptr; }
  virtual bool IsRequest() const = 0;
  virtual bool IsNotification() const = 0;
  /// Requests only: the result's type, and the type of an error's data.
  virtual const TypeInfo *ResponseType() const { return nullptr; }
  virtual const TypeInfo *ResponseErrorDataType() const { return nullptr; }
};

using TRequestOrNotificationClass = const TRequestOrNotificationType *;

class TRequestTypeBase : public TRequestOrNotificationType {
public:
  bool IsRequest() const final { return true; }
  bool IsNotification() const final { return false; }
};

class TNotificationTypeBase : public TRequestOrNotificationType {
public:
  bool IsRequest() const final { return false; }
  bool IsNotification() const final { return true; }
};

/// A request with parameters `P`, result `R` and, when given, error data `E`.
template <class P, class R, class E = void> class TRequestType : public TRequestTypeBase {
public:
  using ParamsT = P;
  using ResultT = R;
  const TypeInfo *ParamsType() const override { return &json::serialization::TypeOf<P>(); }
  const TypeInfo *ResponseType() const override { return &json::serialization::TypeOf<R>(); }
  const TypeInfo *ResponseErrorDataType() const override {
    if constexpr (std::is_void_v<E>)
      return nullptr;
    else
      return &json::serialization::TypeOf<E>();
  }
};

/// A notification with parameters `P`.
template <class P> class TNotificationType : public TNotificationTypeBase {
public:
  using ParamsT = P;
  const TypeInfo *ParamsType() const override { return &json::serialization::TypeOf<P>(); }
};

/// The one instance of message type `T`.
template <class T> TRequestOrNotificationClass MessageType() {
  static const T instance;
  return &instance;
}

using TRegisterProtocolProc = std::function<void(TRequestOrNotificationClass)>;

/// A protocol's set of message types.
class TMessageProtocols {
public:
  virtual ~TMessageProtocols() = default;
  /// Calls `register_proc` once for each message type of the protocol.
  virtual void RegisterProtocols(const TRegisterProtocolProc &register_proc) const = 0;
};

} // namespace corvane::jsonrpc
