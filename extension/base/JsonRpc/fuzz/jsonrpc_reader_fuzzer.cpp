// Arbitrary bytes from a peer, read from a pipe as frames and decoded as messages: every
// frame ends as a body, a logged drop or an error the connection handles, never a crash or
// a hang; the reader stops at the end of the bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvane/json/serializer.h"
#include "corvane/jsonrpc/message_reader.h"
#include "corvane/jsonrpc/message_serializer.h"

namespace fuzz {

using namespace corvane::jsonrpc;
using corvane::json::serialization::Field;
using corvane::json::serialization::RecordFields;

struct TPoint {
  int32_t Line = 0;
  std::string Uri;
  std::vector<std::optional<int64_t>> Marks;
};
inline RecordFields DescribeJson(TPoint *) {
  return {Field("Line", &TPoint::Line), Field("Uri", &TPoint::Uri), Field("Marks", &TPoint::Marks)};
}

struct TPointRequest final : TRequestType<TPoint, std::vector<TPoint>, TPoint> {
  std::string_view Method() const override { return "a/point"; }
};
struct TPointNotification final : TNotificationType<TPoint> {
  std::string_view Method() const override { return "a/note"; }
};
struct TTextRequest final : TRequestType<TVoid, std::string> {
  std::string_view Method() const override { return "a/text"; }
};

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace fuzz;
  static TMethodTable methods = [] {
    TMethodTable table;
    for (auto type : {MessageType<TPointRequest>(), MessageType<TPointNotification>(),
                      MessageType<TTextRequest>()})
      table.Set(type->Method(), type);
    return table;
  }();
  if (size > 60000)
    return 0; // the pipe holds it all, so one thread can write and then read
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    abort();
  if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size))
    abort();
  close(fds[1]);

  TJsonRpcMessageSerializer codec(methods);
  TMessageReader reader(fds[0]);
  THeaderList headers;
  for (int frames = 0;; ++frames) {
    if (frames > 100000)
      abort(); // more frames than bytes: the reader does not advance
    codec.AddSentRequest("1", "a/point");
    codec.AddSentRequest("2", "a/text");
    codec.AddSentRequest("3", "a/note");
    try {
      std::optional<std::string> body = reader.ReadMessage(headers);
      if (!body)
        continue;
      auto json = corvane::json::serialization::ParseJson(*body);
      if (!json.is_object())
        continue;
      auto message = codec.Read(&json);
      if (!message)
        abort();
      codec.Write(*message);
    } catch (const corvane::EOSError &e) {
      if (!IsPipeClosedError(e.ErrorCode()))
        abort();
      break; // the end of the bytes
    } catch (const corvane::Exception &) {
    }
  }
  return 0;
}
