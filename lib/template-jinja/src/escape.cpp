/*
 * Turns values into text that can be embedded in HTML or in a script. HTML escaping replaces
 * special characters with entities, while the JSON writer walks a value recursively and sends
 * strings and map keys through the script string writer. Output is appended to the caller's
 * string, and unescaped stretches are copied in runs rather than byte by byte.
 */
#include "template_jinja/escape.h"

#include <array>
#include <cmath>

#include <fmt/format.h>
#include <utf8proc.h>

namespace template_jinja {

namespace {

// Built at compile time and indexed by unsigned byte value. It must list the same characters as
// the switch in html_escape: one marked here but missing there falls to the default case and is
// copied unescaped.
constexpr auto kNeedsEntity = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("&<>\"'/"))
    t[c] = true;
  return t;
}();

} // namespace

// For "a<b" the loop stops at index 1, appends "a" and "&lt;", and sets run to 2; the final append
// then adds "b". Text without special characters is copied by that final append alone.
void html_escape(std::string &out, std::string_view text) {
  size_t run = 0; // start of the pending run of characters that need no entity
  for (size_t i = 0; i < text.size(); ++i) {
    if (!kNeedsEntity[static_cast<unsigned char>(text[i])])
      continue;
    const char *entity = nullptr;
    switch (text[i]) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = "&quot;"; break;
    case '\'': entity = "&#x27;"; break;
    case '/': entity = "&#x2f;"; break;
    default: continue;
    }
    out.append(text.data() + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

void append_script_string(std::string &out, std::string_view text, bool escape_apostrophe) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    // A run of characters that stand as they are goes in at once.
    size_t plain = i;
    while (plain < text.size()) {
      auto p = static_cast<unsigned char>(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\' || p == '<' || p == '>' || p == '&' ||
          (p == '\'' && escape_apostrophe))
        break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case '\'': out += "\\u0027"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
      }
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    // An invalid byte becomes the replacement character, and advancing by one lets decoding resume
    // at the next byte. U+2028 and U+2029 are escaped below because older JavaScript treats them
    // as line breaks, which a string literal may not contain.
    if (n <= 0) {
      out += "\\ufffd";
      ++i;
    } else if (cp == 0x2028 || cp == 0x2029) {
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      i += static_cast<size_t>(n);
    } else {
      out.append(text.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    }
  }
  out += '"';
}

namespace {

// Stops at the first value that has no JSON form, however deeply nested. The text written up to
// then stays in out, which to_json discards by returning only the error.
Result<void> json_value(std::string &out, const Value &v) {
  switch (v.kind()) {
  case Kind::Undefined: return kestrine::fail("cannot serialize an undefined value to JSON");
  case Kind::Callable: return kestrine::fail("cannot serialize a callable to JSON");
  case Kind::None: out += "null"; return {};
  case Kind::Bool: out += v.as_bool() ? "true" : "false"; return {};
  case Kind::Int: v.append_to(out); return {};
  case Kind::Float: {
    const double f = v.as_float();
    // JSON numbers have no spelling for these values, so the names that JavaScript and Python's
    // json module use are written instead.
    if (std::isnan(f))
      out += "NaN";
    else if (std::isinf(f))
      out += f < 0 ? "-Infinity" : "Infinity";
    else
      v.append_to(out);
    return {};
  }
  case Kind::String: append_script_string(out, v.as_string(), true); return {};
  case Kind::List: {
    out += '[';
    bool first = true;
    for (const Value &item : v.as_list()) {
      if (!first)
        out += ", ";
      first = false;
      if (auto r = json_value(out, item); !r)
        return r;
    }
    out += ']';
    return {};
  }
  case Kind::Map: {
    out += '{';
    bool first = true;
    for (const auto &[key, item] : v.as_map().entries()) {
      if (!first)
        out += ", ";
      first = false;
      append_script_string(out, key, true);
      out += ": ";
      if (auto r = json_value(out, item); !r)
        return r;
    }
    out += '}';
    return {};
  }
  }
  return {};
}

} // namespace

Result<std::string> to_json(const Value &v) {
  std::string out;
  if (auto r = json_value(out, v); !r)
    return std::unexpected(r.error());
  return out;
}

} // namespace template_jinja
