/*
 * Turns JSON values into text laid out as scripts print it, escapes text for HTML and decides what
 * counts as true. Value text is chosen by JSON type; arrays recurse through their elements, and
 * floating-point numbers get their own layout step. Output is appended to the caller's string, and
 * value text is not escaped here, so escaping is a separate call.
 */
#include "template_handlebars/value_text.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace template_handlebars {
namespace {

// Scripts switch to exponent notation from this decimal exponent on, and below 1e-6.
constexpr int kMaxFixedExponent = 21;
// Compared with `n`, which is one above the decimal exponent: 1e-6 has n = -5 and stays fixed,
// 1e-7 has n = -6 and does not.
constexpr int kMinFixedExponent = -6;

// The replacement of each byte that HTML escaping changes; empty for the others.
constexpr std::array<std::string_view, 256> make_escape_table() {
  std::array<std::string_view, 256> table{};
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&quot;";
  table['\''] = "&#x27;";
  table['`'] = "&#x60;";
  table['='] = "&#x3D;";
  return table;
}
constexpr std::array<std::string_view, 256> kEscapes = make_escape_table();

// Nested arrays flatten into the same comma list, and a null keeps its comma: [1,[2,null],3] gives
// "1,2,,3".
void append_array_text(std::string &out, const Json &array) {
  bool first = true;
  for (const Json &item : array) {
    if (!first)
      out.push_back(',');
    first = false;
    // Array joining prints null elements as nothing.
    if (!item.is_null())
      append_value_text(out, item);
  }
}

} // namespace

// Copies unchanged stretches whole and breaks only at a replaced byte: "a<b" appends "a", "&lt;",
// then "b". `text` must not view `out`, whose buffer may move as it grows.
void append_html_escaped(std::string &out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    std::string_view replacement = kEscapes[static_cast<unsigned char>(text[i])];
    if (replacement.empty())
      continue;
    out.append(text.data() + run, i - run);
    out.append(replacement);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// NaN, infinities and zero return early because the layout below needs a finite value with a
// nonzero first digit.
void append_number_text(std::string &out, double number) {
  if (std::isnan(number)) {
    out += "NaN";
    return;
  }
  if (std::isinf(number)) {
    out += number < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (number == 0) {
    out.push_back('0'); // -0 prints as 0 too
    return;
  }
  // Shortest round-trip digits, then laid out the way scripts lay them out.
  fmt::memory_buffer buffer;
  fmt::format_to(std::back_inserter(buffer), "{}", number);
  std::string_view text(buffer.data(), buffer.size());
  std::string digits;
  bool negative = false;
  int point = -1; // digits before the decimal point in `text`
  int exponent = 0;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == '.') {
      point = static_cast<int>(digits.size());
    } else if (c == 'e' || c == 'E') {
      // The exponent runs to the end of the text, and stoi accepts its leading sign.
      exponent = std::stoi(std::string(text.substr(i + 1)));
      break;
    }
  }
  if (point < 0)
    point = static_cast<int>(digits.size());
  // Drop leading zeros (they shift the point) and trailing zeros (they do not).
  size_t lead = 0;
  // For 0.05 the digits are "005" with point 1; dropping two zeros leaves "5" with point -1.
  while (lead + 1 < digits.size() && digits[lead] == '0')
    ++lead;
  digits.erase(0, lead);
  point -= static_cast<int>(lead);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  const int k = static_cast<int>(digits.size());
  const int n = point + exponent; // the value is 0.digits * 10^n
  if (negative)
    out.push_back('-');
  // An integer: 1500 has digits "15" and n = 4, so two zeros are added back.
  if (k <= n && n <= kMaxFixedExponent) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= kMaxFixedExponent) {
    // Here k > n, so at least one digit follows the point: "125" with n = 2 gives 12.5.
    out.append(digits, 0, static_cast<size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<size_t>(n));
  } else if (kMinFixedExponent < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    // One digit goes before the point, so the exponent is n - 1: "15" with n = -6 gives 1.5e-7.
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    fmt::format_to(std::back_inserter(out), "e{}{}", n - 1 >= 0 ? "+" : "-", std::abs(n - 1));
  }
}

void append_value_text(std::string &out, const Json &value) {
  switch (value.type()) {
  case Json::value_t::string: out += value.get_ref<const std::string &>(); break;
  case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
  // Integers skip the double path, so values above 2^53 keep every digit.
  case Json::value_t::number_integer:
    fmt::format_to(std::back_inserter(out), "{}", value.get<std::int64_t>());
    break;
  case Json::value_t::number_unsigned:
    fmt::format_to(std::back_inserter(out), "{}", value.get<std::uint64_t>());
    break;
  case Json::value_t::number_float: append_number_text(out, value.get<double>()); break;
  case Json::value_t::array: append_array_text(out, value); break;
  case Json::value_t::object: out += "[object Object]"; break;
  case Json::value_t::binary: out += "[object Uint8Array]"; break;
  case Json::value_t::null:
  case Json::value_t::discarded: break;
  }
}

std::string value_text(const Json &value) {
  std::string out;
  append_value_text(out, value);
  return out;
}

// A null pointer counts as false. An empty array is false but an empty object is true, and the
// string "0" is true because only its length matters.
bool is_truthy(const Json *value) {
  if (value == nullptr)
    return false;
  switch (value->type()) {
  case Json::value_t::null:
  case Json::value_t::discarded: return false;
  case Json::value_t::boolean: return value->get<bool>();
  case Json::value_t::number_integer: return value->get<std::int64_t>() != 0;
  case Json::value_t::number_unsigned: return value->get<std::uint64_t>() != 0;
  case Json::value_t::number_float: {
    double d = value->get<double>();
    return d != 0 && !std::isnan(d);
  }
  case Json::value_t::string: return !value->get_ref<const std::string &>().empty();
  case Json::value_t::array: return !value->empty();
  case Json::value_t::object:
  case Json::value_t::binary: return true;
  }
  return true;
}

} // namespace template_handlebars
