// Values that templates read and compute.
//
// A `Value` is one of: undefined, none, bool, int, float, string (with a "safe" flag for
// markup that automatic escaping leaves alone), list, map or callable. Copies are cheap:
// strings, lists, maps and callables are immutable and shared, so one data tree can be
// read by many renders on many threads at once. Maps keep their keys sorted (byte order),
// which is the order a template iterates them in:
//
//   Value page = Value::map({{"title", Value("Intro")}, {"keywords", Value::list({})}});
//   page.get("title")->as_string();   // "Intro"
//   page.get("summary");              // nullptr: absent, unlike a key that holds none
//
// Undefined is distinct from none: it is what a lookup of an absent key gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace template_jinja {

using kestrine::Error;
using kestrine::Result;

class Value;
class Callable;
using ValueList = std::vector<Value>;

/// Map entries sorted by key (byte order), keys unique.
class ValueMap {
public:
  using Entry = std::pair<std::string, Value>;
  ValueMap() = default;
  /// Sorts `entries` by key; of two entries with one key the later wins.
  explicit ValueMap(std::vector<Entry> entries);

  /// The value under `key`, or null. Binary search; does not allocate.
  const Value *find(std::string_view key) const;
  const std::vector<Entry> &entries() const { return entries_; }
  size_t size() const { return entries_.size(); }

private:
  std::vector<Entry> entries_;
};

enum class Kind : uint8_t { Undefined, None, Bool, Int, Float, String, List, Map, Callable };

/// A function registered by the host. It receives the positional arguments; keyword
/// arguments of the call arrive as one trailing map value whose `is_kwargs()` is true.
using Function = std::function<Result<Value>(std::span<const Value> args)>;

class Value {
public:
  /// Undefined.
  Value() = default;
  Value(bool b) : kind_(Kind::Bool) { b_ = b; }
  Value(int v) : Value(int64_t(v)) {}
  Value(int64_t v) : kind_(Kind::Int) { i_ = v; }
  Value(double v) : kind_(Kind::Float) { f_ = v; }
  Value(const char *s) : Value(std::string(s)) {}
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(std::string s);

  static Value none() {
    Value v;
    v.kind_ = Kind::None;
    return v;
  }
  /// A string that automatic escaping prints unchanged.
  static Value safe_string(std::string s);
  static Value list(ValueList items);
  static Value map(std::vector<ValueMap::Entry> entries);
  /// A map from entries already in a `ValueMap`.
  static Value map_value(ValueMap m);
  /// A map that stands for the keyword arguments of a call.
  static Value kwargs(ValueMap m);
  static Value function(std::string name, Function fn);
  static Value callable(std::shared_ptr<const Callable> c);

  Kind kind() const { return kind_; }
  bool is_undefined() const { return kind_ == Kind::Undefined; }
  bool is_none() const { return kind_ == Kind::None; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_number() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
  bool is_list() const { return kind_ == Kind::List; }
  bool is_map() const { return kind_ == Kind::Map; }
  bool is_callable() const { return kind_ == Kind::Callable; }
  bool is_safe() const { return safe_; }
  bool is_kwargs() const { return kwargs_; }

  bool as_bool() const { return b_; }
  int64_t as_int() const { return i_; }
  double as_float() const { return kind_ == Kind::Int ? double(i_) : f_; }
  /// Valid for strings only.
  const std::string &as_string() const { return *static_cast<const std::string *>(ptr_.get()); }
  const ValueList &as_list() const { return *static_cast<const ValueList *>(ptr_.get()); }
  const ValueMap &as_map() const { return *static_cast<const ValueMap *>(ptr_.get()); }
  const Callable &as_callable() const { return *static_cast<const Callable *>(ptr_.get()); }

  /// For maps, the value under `key`, else null.
  const Value *get(std::string_view key) const;
  /// Jinja truthiness: undefined, none, false, 0, "" and empty containers are false.
  bool truthy() const;
  /// The text `{{ v }}` prints without escaping ("None", "True", "1.5", "['a', 1]").
  std::string to_string() const;
  /// Appends that text to `out`.
  void append_to(std::string &out) const;
  /// Python-like repr: strings quoted, as inside a printed list.
  void append_repr(std::string &out) const;
  /// Structural equality; 1 == 1.0, and a string equals a safe string of the same text.
  bool operator==(const Value &o) const;

  /// Copy with the safe flag set or cleared (strings only keep it).
  Value with_safe(bool safe) const {
    Value v = *this;
    v.safe_ = safe && kind_ == Kind::String;
    return v;
  }

private:
  Kind kind_ = Kind::Undefined;
  bool safe_ = false;
  bool kwargs_ = false;
  union {
    bool b_;
    int64_t i_ = 0;
    double f_;
  };
  std::shared_ptr<const void> ptr_; // string, list, map or callable
};

/// A host function or a macro; `name` is used in error texts.
class Callable {
public:
  explicit Callable(std::string name) : name_(std::move(name)) {}
  virtual ~Callable() = default;
  const std::string &name() const { return name_; }

private:
  std::string name_;
};

/// A host function wrapped as a callable value.
class NativeFunction final : public Callable {
public:
  NativeFunction(std::string name, Function fn) : Callable(std::move(name)), fn_(std::move(fn)) {}
  Result<Value> call(std::span<const Value> args) const { return fn_(args); }

private:
  Function fn_;
};

/// Argument checks for host functions, with the engine's texts: "missing argument",
/// "too many arguments". `args` includes a trailing keyword-arguments map if any.
Result<void> expect_arg_count(std::span<const Value> args, size_t min, size_t max);
/// The error a function gives for a value that should have been a string.
Error not_a_string(const Value &v);
/// The name of a value's kind as error texts show it ("string", "map", "undefined").
std::string_view kind_name(const Value &v);

} // namespace template_jinja
