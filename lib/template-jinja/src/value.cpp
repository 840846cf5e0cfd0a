/*
 * Holds, prints and compares the values that templates work with. A value carries a kind tag;
 * bools and numbers sit inline, while strings, lists, maps and callables live behind a shared
 * pointer to const data, which the factories here fill once. Maps are sorted and freed of
 * duplicate keys on construction, and lookup, printing and equality all lean on that order. Text
 * comes from two functions that call each other: append_to writes a value as template output,
 * append_repr as it looks inside a list or map.
 */
#include "template_jinja/value.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace template_jinja {

ValueMap::ValueMap(std::vector<Entry> entries) : entries_(std::move(entries)) {
  // Stability matters: equal keys stay in the order given, so the last of a run is the last one
  // supplied. For [("b", 1), ("a", 2), ("b", 3)] the result is a=2, b=3.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry &a, const Entry &b) { return a.first < b.first; });
  // Keep the last of equal keys.
  std::vector<Entry> unique;
  unique.reserve(entries_.size());
  for (auto &e : entries_) {
    if (!unique.empty() && unique.back().first == e.first)
      unique.back().second = std::move(e.second);
    else
      unique.push_back(std::move(e));
  }
  entries_ = std::move(unique);
}

// The returned pointer points into this map, so it must not outlive it; nullptr means the key is
// absent.
const Value *ValueMap::find(std::string_view key) const {
  constexpr size_t kLinearScanLimit = 8; // below this, a scan beats the binary search
  if (entries_.size() <= kLinearScanLimit) {
    for (const Entry &e : entries_) {
      if (e.first.size() != key.size())
        continue;
      size_t i = 0;
      while (i < key.size() && e.first[i] == key[i])
        ++i;
      if (i == key.size())
        return &e.second;
    }
    return nullptr;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry &e, std::string_view k) { return e.first < k; });
  // lower_bound gives the first key not less than the one sought, which may be the end or a larger
  // key such as "bb" for "b".
  if (it == entries_.end() || it->first != key)
    return nullptr;
  return &it->second;
}

Value::Value(std::string s) : kind_(Kind::String) {
  ptr_ = std::make_shared<const std::string>(std::move(s));
}

Value Value::safe_string(std::string s) {
  Value v(std::move(s));
  v.safe_ = true;
  return v;
}

Value Value::list(ValueList items) {
  Value v;
  v.kind_ = Kind::List;
  v.ptr_ = std::make_shared<const ValueList>(std::move(items));
  return v;
}

Value Value::map(std::vector<ValueMap::Entry> entries) {
  return map_value(ValueMap(std::move(entries)));
}

Value Value::map_value(ValueMap m) {
  Value v;
  v.kind_ = Kind::Map;
  v.ptr_ = std::make_shared<const ValueMap>(std::move(m));
  return v;
}

Value Value::kwargs(ValueMap m) {
  Value v = map_value(std::move(m));
  // The kind stays Map, so code that takes ordinary maps must ask is_kwargs() to tell keyword
  // arguments apart.
  v.kwargs_ = true;
  return v;
}

Value Value::function(std::string name, Function fn) {
  return callable(std::make_shared<const NativeFunction>(std::move(name), std::move(fn)));
}

Value Value::callable(std::shared_ptr<const Callable> c) {
  Value v;
  v.kind_ = Kind::Callable;
  v.ptr_ = std::move(c);
  return v;
}

const Value *Value::get(std::string_view key) const {
  return kind_ == Kind::Map ? as_map().find(key) : nullptr;
}

bool Value::truthy() const {
  switch (kind_) {
  case Kind::Undefined:
  case Kind::None: return false;
  case Kind::Bool: return b_;
  case Kind::Int: return i_ != 0;
  case Kind::Float: return f_ != 0.0;
  case Kind::String: return !as_string().empty();
  case Kind::List: return !as_list().empty();
  case Kind::Map: return as_map().size() != 0;
  case Kind::Callable: return true;
  }
  return false;
}

namespace {

// Python's repr of a float: the shortest text that reads back, always with a "." or an
// exponent ("1.0", "0.1", "1e+20", "inf").
void append_float(std::string &out, double f) {
  if (std::isnan(f)) {
    out += "nan";
    return;
  }
  if (std::isinf(f)) {
    out += f < 0 ? "-inf" : "inf";
    return;
  }
  // out may already hold text; searching from here keeps an earlier "." or "e" from hiding that
  // 1.0 was written as "1" and still needs ".0".
  const size_t start = out.size();
  fmt::format_to(std::back_inserter(out), "{}", f);
  if (out.find_first_of(".en", start) == std::string::npos)
    out += ".0";
}

void append_string_repr(std::string &out, const std::string &s) {
  // Double quotes are chosen only for text with a ' and no ": it's becomes "it's", while text with
  // both keeps ' as the quote and escapes each one inside.
  const char quote =
      s.find('\'') != std::string::npos && s.find('"') == std::string::npos ? '"' : '\'';
  out += quote;
  // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall into the c < 0x20
  // branch; unsigned char lets "é" through unchanged.
  for (unsigned char c : s) {
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (c == static_cast<unsigned char>(quote)) {
        out += '\\';
        out += char(c);
      } else if (c < 0x20 || c == 0x7f) {
        fmt::format_to(std::back_inserter(out), "\\x{:02x}", c);
      } else {
        out += char(c);
      }
    }
  }
  out += quote;
}

} // namespace

void Value::append_to(std::string &out) const {
  switch (kind_) {
  case Kind::Undefined: return;
  case Kind::None: out += "None"; return;
  case Kind::Bool: out += b_ ? "True" : "False"; return;
  case Kind::Int: fmt::format_to(std::back_inserter(out), "{}", i_); return;
  case Kind::Float: append_float(out, f_); return;
  case Kind::String: out += as_string(); return;
  case Kind::List:
  case Kind::Map:
  case Kind::Callable: append_repr(out); return;
  }
}

void Value::append_repr(std::string &out) const {
  switch (kind_) {
  case Kind::String: append_string_repr(out, as_string()); return;
  case Kind::Undefined: out += "Undefined"; return;
  case Kind::List: {
    out += '[';
    bool first = true;
    for (const Value &v : as_list()) {
      if (!first)
        out += ", ";
      first = false;
      v.append_repr(out);
    }
    out += ']';
    return;
  }
  case Kind::Map: {
    out += '{';
    bool first = true;
    for (const auto &[k, v] : as_map().entries()) {
      if (!first)
        out += ", ";
      first = false;
      append_string_repr(out, k);
      out += ": ";
      v.append_repr(out);
    }
    out += '}';
    return;
  }
  case Kind::Callable:
    fmt::format_to(std::back_inserter(out), "<function {}>", as_callable().name());
    return;
  // None, bools and numbers look the same in both forms. append_to writes them itself, so the two
  // functions cannot call each other forever.
  default: append_to(out); return;
  }
}

std::string Value::to_string() const {
  std::string s;
  append_to(s);
  return s;
}

bool Value::operator==(const Value &o) const {
  const bool num_a = kind_ == Kind::Int || kind_ == Kind::Float || kind_ == Kind::Bool;
  const bool num_b = o.kind_ == Kind::Int || o.kind_ == Kind::Float || o.kind_ == Kind::Bool;
  // Bools count as numbers, so true equals 1 and 1.0. Without a float both sides compare as
  // int64_t, which stays exact beyond 2^53.
  if (num_a && num_b) {
    if (kind_ == Kind::Float || o.kind_ == Kind::Float) {
      auto f = [](const Value &v) { return v.kind_ == Kind::Bool ? double(v.b_) : v.as_float(); };
      return f(*this) == f(o);
    }
    auto i = [](const Value &v) { return v.kind_ == Kind::Bool ? int64_t(v.b_) : v.i_; };
    return i(*this) == i(o);
  }
  if (kind_ != o.kind_)
    return false;
  switch (kind_) {
  case Kind::Undefined:
  case Kind::None: return true;
  case Kind::String: return as_string() == o.as_string();
  case Kind::List: return as_list() == o.as_list();
  case Kind::Map: {
    const auto &a = as_map().entries();
    const auto &b = o.as_map().entries();
    // Both sides are sorted with unique keys, so a pairwise comparison ignores the order in which
    // the entries were supplied.
    return a == b;
  }
  case Kind::Callable: return ptr_ == o.ptr_;
  default: return false;
  }
}

// Both limits are inclusive. A keyword-argument map passed at the end of args counts as one
// argument.
Result<void> expect_arg_count(std::span<const Value> args, size_t min, size_t max) {
  if (args.size() < min)
    return kestrine::fail("missing argument");
  if (args.size() > max)
    return kestrine::fail("too many arguments");
  return {};
}

Error not_a_string(const Value &v) {
  return Error::format("expected a string, got {}", kind_name(v));
}

std::string_view kind_name(const Value &v) {
  switch (v.kind()) {
  case Kind::Undefined: return "undefined";
  case Kind::None: return "none";
  case Kind::Bool: return "bool";
  case Kind::Int: return "integer";
  case Kind::Float: return "float";
  case Kind::String: return "string";
  case Kind::List: return "list";
  case Kind::Map: return v.is_kwargs() ? "keyword arguments" : "map";
  case Kind::Callable: return "callable";
  }
  return "value";
}

} // namespace template_jinja
