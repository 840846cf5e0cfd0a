#include "template_jinja/escape.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace template_jinja {

namespace {

constexpr auto kNeedsEntity = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("&<>\"'/")) t[c] = true;
  return t;
}();

} // namespace

void html_escape(std::string& out, std::string_view text) {
  size_t run = 0; // start of the pending run of characters that need no entity
  for (size_t i = 0; i < text.size(); ++i) {
    if (!kNeedsEntity[static_cast<unsigned char>(text[i])]) continue;
    const char* entity = nullptr;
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

namespace {

void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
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
      if (c < 0x20) {
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      } else if (c == 0xe2 && i + 2 < s.size() && uint8_t(s[i + 1]) == 0x80 &&
                 (uint8_t(s[i + 2]) == 0xa8 || uint8_t(s[i + 2]) == 0xa9)) {
        out += uint8_t(s[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
        i += 2;
      } else {
        out += char(c);
      }
    }
  }
  out += '"';
}

Result<void> json_value(std::string& out, const Value& v) {
  switch (v.kind()) {
  case Kind::Undefined: return kestrine::fail("cannot serialize an undefined value to JSON");
  case Kind::Callable: return kestrine::fail("cannot serialize a callable to JSON");
  case Kind::None: out += "null"; return {};
  case Kind::Bool: out += v.as_bool() ? "true" : "false"; return {};
  case Kind::Int: v.append_to(out); return {};
  case Kind::Float: {
    const double f = v.as_float();
    if (std::isnan(f)) out += "NaN";
    else if (std::isinf(f)) out += f < 0 ? "-Infinity" : "Infinity";
    else v.append_to(out);
    return {};
  }
  case Kind::String: json_string(out, v.as_string()); return {};
  case Kind::List: {
    out += '[';
    bool first = true;
    for (const Value& item : v.as_list()) {
      if (!first) out += ", ";
      first = false;
      if (auto r = json_value(out, item); !r) return r;
    }
    out += ']';
    return {};
  }
  case Kind::Map: {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : v.as_map().entries()) {
      if (!first) out += ", ";
      first = false;
      json_string(out, key);
      out += ": ";
      if (auto r = json_value(out, item); !r) return r;
    }
    out += '}';
    return {};
  }
  }
  return {};
}

} // namespace

Result<std::string> to_json(const Value& v) {
  std::string out;
  if (auto r = json_value(out, v); !r) return std::unexpected(r.error());
  return out;
}

} // namespace template_jinja
