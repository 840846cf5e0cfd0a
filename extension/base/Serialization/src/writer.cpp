/*
 * Builds JSON text in one string while a small state machine checks the order of calls. Each
 * public write method calls Validate first, which refuses a wrong call, adds a comma if one is due
 * and moves the state on; only then is the token appended. A stack remembers the state to return
 * to when an object or array closes. The outermost value must be an object or array, and nothing
 * can follow it.
 */
#include "corvane/json/writer.h"

#include <cmath>

#include <fmt/format.h>

#include "support/unicode.h"

namespace corvane::json::serialization {

using S = TJsonWriter::TState;
using A = TJsonWriter::TWriteAction;

// The table is indexed by the enumerator's value, so its order must match TState.
std::string_view TJsonWriter::StateName(TState state) {
  static constexpr std::string_view kNames[] = {"Initial",       "ObjectStart", "PropertyName",
                                                "PropertyValue", "ArrayStart",  "ArrayElement",
                                                "Finished",      "Error"};
  return kNames[static_cast<size_t>(state)];
}

// Here too the order must match the enumeration, TWriteAction.
std::string_view TJsonWriter::ActionName(TWriteAction action) {
  static constexpr std::string_view kNames[] = {"WriteStartObject",  "WriteEndObject",
                                                "WriteStartArray",   "WriteEndArray",
                                                "WritePropertyName", "WriteValue"};
  return kNames[static_cast<size_t>(action)];
}

// Refusal comes before any change to the text, state or stack, so a refused call leaves the writer
// as it was.
void TJsonWriter::Validate(TWriteAction action) {
  auto refuse = [&] {
    throw EJsonWriterException(fmt::format("Unexpected write action: {}. Current state: {}",
                                           ActionName(action), StateName(state_)));
  };
  // Pushes the state that will hold once the new container is closed. An object opened after a
  // property name pushes PropertyValue, so the enclosing object then expects another name or its
  // end.
  auto open = [&](S opened) {
    switch (state_) {
    case S::Initial: stack_.push_back(S::Finished); break;
    case S::PropertyName: stack_.push_back(S::PropertyValue); break;
    case S::ArrayStart: stack_.push_back(S::ArrayElement); break;
    case S::ArrayElement:
      text_ += ',';
      stack_.push_back(S::ArrayElement);
      break;
    default: refuse();
    }
    state_ = opened;
  };
  // Both accepted states can arise only inside an open container, so the stack is not empty here.
  // ObjectStart or ArrayStart means the container has no content; PropertyName is not accepted, so
  // a name cannot be left without a value.
  auto close = [&](S a, S b) {
    if (state_ != a && state_ != b)
      refuse();
    state_ = stack_.back();
    stack_.pop_back();
  };
  switch (action) {
  case A::WriteStartObject: open(S::ObjectStart); return;
  case A::WriteStartArray: open(S::ArrayStart); return;
  case A::WriteEndObject: close(S::ObjectStart, S::PropertyValue); return;
  case A::WriteEndArray: close(S::ArrayStart, S::ArrayElement); return;
  case A::WritePropertyName:
    // PropertyValue means an earlier member is complete, so a comma separates it from this one;
    // after ObjectStart none is needed.
    if (state_ == S::PropertyValue)
      text_ += ',';
    else if (state_ != S::ObjectStart)
      refuse();
    state_ = S::PropertyName;
    return;
  case A::WriteValue:
    // A value after a name needs no comma, nor does the first array element. For [1,2] the first
    // goes from ArrayStart to ArrayElement, and the second finds ArrayElement and adds the comma.
    if (state_ == S::PropertyName)
      state_ = S::PropertyValue;
    else if (state_ == S::ArrayStart)
      state_ = S::ArrayElement;
    else if (state_ == S::ArrayElement)
      text_ += ',';
    else
      refuse();
    return;
  }
}

void TJsonWriter::WriteStartObject() {
  Validate(A::WriteStartObject);
  text_ += '{';
}
void TJsonWriter::WriteEndObject() {
  Validate(A::WriteEndObject);
  text_ += '}';
}
void TJsonWriter::WriteStartArray() {
  Validate(A::WriteStartArray);
  text_ += '[';
}
void TJsonWriter::WriteEndArray() {
  Validate(A::WriteEndArray);
  text_ += ']';
}
void TJsonWriter::WritePropertyName(std::string_view name) {
  Validate(A::WritePropertyName);
  WriteEscaped(name);
  text_ += ':';
}
void TJsonWriter::WriteNull() {
  Validate(A::WriteValue);
  text_ += "null";
}
void TJsonWriter::WriteBoolean(bool value) {
  Validate(A::WriteValue);
  text_ += value ? "true" : "false";
}
void TJsonWriter::WriteString(std::string_view value) {
  Validate(A::WriteValue);
  WriteEscaped(value);
}
void TJsonWriter::WriteInteger(int32_t value) {
  Validate(A::WriteValue);
  fmt::format_to(std::back_inserter(text_), "{}", value);
}
void TJsonWriter::WriteInt64(int64_t value) {
  Validate(A::WriteValue);
  fmt::format_to(std::back_inserter(text_), "{}", value);
}
void TJsonWriter::WriteDouble(double value) {
  // Checked before Validate, so a refused number does not change the state or leave a stray comma.
  if (!std::isfinite(value))
    throw EJsonWriterException(fmt::format("{} has no JSON form", value));
  Validate(A::WriteValue);
  fmt::format_to(std::back_inserter(text_), "{}", value);
}

void TJsonWriter::WriteEscaped(std::string_view text) {
  // Declared outside the block because text may become a view of it for the rest of the method.
  std::string lossy;
  if (!kestrine::platform::is_valid_utf8(text)) {
    lossy = kestrine::platform::utf8_lossy(text);
    text = lossy;
  }
  text_ += '"';
  size_t run = 0; // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    // The unsigned conversion keeps UTF-8 bytes of 0x80 and above out of the control range, so
    // they are copied unchanged.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != '"' && c != '/' && c != '\\')
      continue;
    // Unescaped bytes are copied in runs. For a/b, the slash at index 1 copies "a" and sets run to
    // 2; the append after the loop adds "b".
    text_.append(text, run, i - run);
    run = i + 1;
    switch (c) {
    case '\b': text_ += "\\b"; break;
    case '\t': text_ += "\\t"; break;
    case '\n': text_ += "\\n"; break;
    case '\f': text_ += "\\f"; break;
    case '\r': text_ += "\\r"; break;
    case '"': text_ += "\\\""; break;
    case '/': text_ += "\\/"; break;
    case '\\': text_ += "\\\\"; break;
    default: fmt::format_to(std::back_inserter(text_), "\\u00{:02X}", c);
    }
  }
  text_.append(text, run, text.size() - run);
  text_ += '"';
}

} // namespace corvane::json::serialization
