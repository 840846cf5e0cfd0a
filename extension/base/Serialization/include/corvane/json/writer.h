// A streaming JSON writer that checks the order of what it is told to write.
//
//   TJsonWriter w;
//   w.WriteStartObject(); w.WritePropertyName("uri"); w.WriteString("a/b\r\n");
//   w.WriteEndObject();
//   w.ToString();   // {"uri":"a\/b\r\n"}
//
// No whitespace. Strings escape \b \t \n \f \r, the quote, "/" as "\/", the backslash
// and other control characters as "\u00XX" (upper-case hex); bytes that are not UTF-8
// are written as U+FFFD. A call out of order raises `EJsonWriterException`
// "Unexpected write action: <action>. Current state: <state>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/exceptions.h"

namespace corvane::json::serialization {

class EJsonWriterException : public Exception {
public:
  using Exception::Exception;
};

class TJsonWriter {
public:
  enum class TState : uint8_t {
    Initial,
    ObjectStart,
    PropertyName,
    PropertyValue,
    ArrayStart,
    ArrayElement,
    Finished,
    Error
  };
  enum class TWriteAction : uint8_t {
    WriteStartObject,
    WriteEndObject,
    WriteStartArray,
    WriteEndArray,
    WritePropertyName,
    WriteValue
  };
  static std::string_view StateName(TState state);
  static std::string_view ActionName(TWriteAction action);

  void WriteStartObject();
  void WriteEndObject();
  void WriteStartArray();
  void WriteEndArray();
  void WritePropertyName(std::string_view name);
  void WriteNull();
  void WriteBoolean(bool value);
  void WriteString(std::string_view value);
  void WriteInteger(int32_t value);
  void WriteInt64(int64_t value);
  /// A finite number; NaN and infinities have no JSON form and raise.
  void WriteDouble(double value);

  /// The text written so far.
  const std::string &ToString() const { return text_; }
  TState State() const { return state_; }

private:
  void Validate(TWriteAction action);
  void WriteEscaped(std::string_view text);

  std::string text_;
  std::vector<TState> stack_;
  TState state_ = TState::Initial;
};

} // namespace corvane::json::serialization
