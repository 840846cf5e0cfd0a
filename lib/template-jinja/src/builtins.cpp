/*
 * Implements the filters and tests that templates call by name. A name is turned into a plain
 * function pointer by binary search in one of two constant tables, and the function then works
 * only on the arguments handed to it, so no state is kept between calls. Text filters take the
 * printed form of their input and usually carry its safe flag over to the result. Filters over
 * sequences first turn the input into a fresh list, which they may reorder or overwrite without
 * touching shared data. Some of them look up another filter or test by name and run it on each
 * element. Failures come back as error results.
 */
#include "builtins.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include <fmt/format.h>
#include <utf8proc.h>

#include "operators.h"
#include "template_jinja/escape.h"

namespace template_jinja::detail {

// Splits `s` into one view per character, finding each length from the lead byte alone: 0xC3
// starts 2 bytes, 0xE2 starts 3 and 0xF0 starts 4. The bytes after the lead are not checked, and a
// stray continuation byte becomes a piece of its own, so joining the pieces gives `s` back. The
// views point into the caller's buffer, which must outlive them.
std::vector<std::string_view> code_points(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    // A sequence cut off by the end of the text is split into single bytes: "\xE2\x82" gives two
    // pieces.
    if (i + n > s.size())
      n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

namespace {

using kestrine::fail;

// Counts the bytes that are not continuation bytes (10xxxxxx). For well-formed UTF-8 this equals
// the number of pieces from code_points, without building the list.
size_t code_point_count(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xc0) != 0x80;
  return n;
}

// The argument at `index`, or the keyword `name`, or null.
const Value *arg(const FilterArgs &fa, size_t index, std::string_view name) {
  // Position wins: when both forms are given, the keyword is not looked at and no error is raised.
  // The pointer leads into the caller's arguments, not to a copy.
  if (index < fa.args.size())
    return &fa.args[index];
  return fa.kwargs ? fa.kwargs->find(name) : nullptr;
}

// Values of other kinds work as flags through truthiness, so an explicit 0 or "" means false. The
// fallback applies only when the argument is absent, not when it is given as undefined.
bool flag(const FilterArgs &fa, size_t index, std::string_view name, bool fallback) {
  const Value *v = arg(fa, index, name);
  return v ? v->truthy() : fallback;
}

// Keeps the safe flag of `like` on the result of a text transformation.
Value text_like(const Value &like, std::string s) {
  return like.is_safe() ? Value::safe_string(std::move(s)) : Value(std::move(s));
}

// Changes case one code point at a time and appends to a new string, because a mapped character
// can take a different number of bytes than the original.
std::string map_case(std::string_view s, bool upper) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      // 'a' is 97 and 'A' is 65, so the two cases lie 32 apart; digits and punctuation pass
      // through.
      out +=
          char(upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c));
      ++i;
      continue;
    }
    utf8proc_int32_t cp;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(s.data() + i),
                                    utf8proc_ssize_t(s.size() - i), &cp);
    // utf8proc returns a negative code for an invalid sequence. The byte is then copied as it is
    // and reading resumes at the next one, so malformed input survives and the loop still
    // advances.
    if (n <= 0) {
      out += char(c);
      ++i;
      continue;
    }
    if (upper && cp == 0xdf) { // sharp s has no one-letter capital in running text
      out += "SS";
      i += size_t(n);
      continue;
    }
    cp = upper ? utf8proc_toupper(cp) : utf8proc_tolower(cp);
    // Four bytes is the longest UTF-8 form of a code point, and so the most utf8proc_encode_char
    // writes.
    utf8proc_uint8_t buf[4];
    out.append(reinterpret_cast<const char *>(buf), size_t(utf8proc_encode_char(cp, buf)));
    i += size_t(n);
  }
  return out;
}

Result<Value> upper(const FilterArgs &fa) {
  return text_like(fa.value, map_case(fa.value.to_string(), true));
}
Result<Value> lower(const FilterArgs &fa) {
  return text_like(fa.value, map_case(fa.value.to_string(), false));
}

// Raises the first character and lowers all others: "hELLO wORLD" becomes "Hello world". The
// pieces are views into `s`, which is why the text is held in a local until the end.
Result<Value> capitalize(const FilterArgs &fa) {
  const std::string s = fa.value.to_string();
  auto cps = code_points(s);
  if (cps.empty())
    return text_like(fa.value, "");
  std::string rest;
  for (size_t i = 1; i < cps.size(); ++i)
    rest += cps[i];
  return text_like(fa.value, map_case(cps[0], true) + map_case(rest, false));
}

// Raises a character when the one before it did not belong to a word, and lowers it otherwise:
// "it's a-b" becomes "It's A-B". The apostrophe counts as part of the word, which keeps the s
// after it small.
Result<Value> title(const FilterArgs &fa) {
  const std::string s = fa.value.to_string();
  std::string out;
  bool start = true;
  for (std::string_view cp : code_points(s)) {
    // Digits and multi-byte characters also continue a word. code_points yields no empty piece, so
    // reading cp[0] is valid.
    const bool letter =
        cp.size() > 1 || std::isalnum(static_cast<unsigned char>(cp[0])) || cp[0] == '\'';
    out += start ? map_case(cp, true) : map_case(cp, false);
    start = !letter;
  }
  return text_like(fa.value, std::move(out));
}

// A fixed set of six ASCII blanks, so the answer does not depend on the C locale as std::isspace
// would.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Treats `chars` as a set, not as a prefix or suffix: trimming "xyabcyx" with "xy" gives "abc". An
// empty `chars` strips nothing, and one that is not a string falls back to whitespace. If
// everything is stripped, `a` reaches `b`, the second loop does not run and the result is empty.
Result<Value> trim(const FilterArgs &fa) {
  const std::string s = fa.value.to_string();
  const Value *chars = arg(fa, 0, "chars");
  auto strip = [&](char c) {
    return chars && chars->is_string() ? chars->as_string().find(c) != std::string::npos
                                       : is_space(c);
  };
  size_t a = 0, b = s.size();
  while (a < b && strip(s[a]))
    ++a;
  while (b > a && strip(s[b - 1]))
    --b;
  return text_like(fa.value, s.substr(a, b - a));
}

Result<Value> replace(const FilterArgs &fa) {
  const Value *old_v = arg(fa, 0, "old");
  const Value *new_v = arg(fa, 1, "new");
  if (!old_v || !new_v)
    return fail("replace() needs the old and the new text");
  const Value *count_v = arg(fa, 2, "count");
  // A negative number means no limit, and so does a count that is not an int; 0 replaces nothing.
  int64_t count = count_v && count_v->kind() == Kind::Int ? count_v->as_int() : -1;
  const std::string s = fa.value.to_string();
  const std::string from = old_v->to_string();
  std::string to;
  // Replacing inside safe text under escaping: the replacement is escaped unless safe.
  if (fa.value.is_safe() && fa.autoescape && !new_v->is_safe())
    html_escape(to, new_v->to_string());
  else
    to = new_v->to_string();
  std::string out;
  // An empty `from` must not reach the search loop below: find would hit at `pos` each time and
  // `pos` would never move on.
  if (from.empty()) {
    // Python inserts the replacement around every character.
    auto cps = code_points(s);
    // Text of n characters has n + 1 gaps, the last of which is filled after the loop. Putting "-"
    // into "ab" gives "-a-b-"; with a count of 2 it gives "-a-b", and a count of 3 reaches the
    // final gap again.
    for (size_t i = 0; i < cps.size(); ++i) {
      if (count < 0 || int64_t(i) < count)
        out += to;
      out += cps[i];
    }
    if (count < 0 || int64_t(cps.size()) < count)
      out += to;
    return text_like(fa.value, std::move(out));
  }
  size_t pos = 0;
  // The search resumes behind each match in the original text, so a replacement that itself
  // contains `from` is not replaced again: "a" to "aa" turns "aa" into "aaaa". Only positive
  // counts are lowered, so a negative one never reaches the 0 that stops the loop.
  while (count != 0) {
    const size_t hit = s.find(from, pos);
    if (hit == std::string::npos)
      break;
    out.append(s, pos, hit - pos);
    out += to;
    pos = hit + from.size();
    if (count > 0)
      --count;
  }
  out.append(s, pos);
  return text_like(fa.value, std::move(out));
}

// A value already flagged safe passes through, so applying the filter twice does not turn &lt;
// into &amp;lt;. The result carries the flag so that automatic escaping leaves it alone.
Result<Value> escape(const FilterArgs &fa) {
  if (fa.value.is_safe())
    return fa.value;
  std::string out;
  html_escape(out, fa.value.to_string());
  return Value::safe_string(std::move(out));
}

// Sets the flag without escaping or checking the text. Only strings can hold the flag, so a value
// of another kind is first replaced by its printed text.
Result<Value> safe(const FilterArgs &fa) {
  if (fa.value.is_string())
    return fa.value.with_safe(true);
  return Value::safe_string(fa.value.to_string());
}

// A string comes back as the same value, with its safe flag. Other kinds become plain text without
// the flag, so automatic escaping still applies to them.
Result<Value> string(const FilterArgs &fa) {
  if (fa.value.is_string())
    return fa.value;
  return Value(fa.value.to_string());
}

// The result carries the safe flag because automatic escaping would turn the quotes of the JSON
// into &quot;. Errors from to_json, as for undefined or a callable, are passed on.
Result<Value> tojson(const FilterArgs &fa) {
  auto json = to_json(fa.value);
  if (!json)
    return std::unexpected(json.error());
  return Value::safe_string(std::move(*json));
}

// Strings are measured in characters, not bytes: "né" takes 3 bytes and gives 2. Undefined counts
// as empty, as it does in elements, while none, numbers and bools are errors.
Result<Value> length(const FilterArgs &fa) {
  switch (fa.value.kind()) {
  case Kind::String: return Value(int64_t(code_point_count(fa.value.as_string())));
  case Kind::List: return Value(int64_t(fa.value.as_list().size()));
  case Kind::Map: return Value(int64_t(fa.value.as_map().size()));
  case Kind::Undefined: return Value(0);
  default: return fail("object of type '{}' has no len()", type_name(fa.value));
  }
}

// Without `boolean` only undefined is replaced, so none, 0 and "" are kept; with it, falsy values
// are replaced too. When a replacement is due but none was given, the result is the empty string.
Result<Value> default_(const FilterArgs &fa) {
  const bool boolean = flag(fa, 1, "boolean", false);
  if (fa.value.is_undefined() || (boolean && !fa.value.truthy())) {
    const Value *d = arg(fa, 0, "default_value");
    return d ? *d : Value("");
  }
  return fa.value;
}

// The elements of an iterable value as a list (map keys, string characters).
Result<ValueList> elements(const Value &v) {
  // The result is a new list even when the input is one, which is what lets callers sort, reverse
  // or overwrite it while the original stays shared. Characters of a string come out as plain
  // strings without its safe flag. Undefined gives an empty list, but none is an error.
  switch (v.kind()) {
  case Kind::List: return v.as_list();
  case Kind::Map: {
    ValueList out;
    for (const auto &[k, x] : v.as_map().entries())
      out.emplace_back(k);
    return out;
  }
  case Kind::String: {
    ValueList out;
    for (std::string_view cp : code_points(v.as_string()))
      out.emplace_back(cp);
    return out;
  }
  case Kind::Undefined: return ValueList{};
  default: return fail("'{}' object is not iterable", type_name(v));
  }
}

Result<Value> list(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  return Value::list(std::move(*items));
}

// A list is read directly, which saves the copy that elements would make. For a map this gives the
// smallest key in byte order, for a string its first character, and for empty input undefined
// rather than an error.
Result<Value> first(const FilterArgs &fa) {
  if (fa.value.is_list())
    return fa.value.as_list().empty() ? Value() : fa.value.as_list().front();
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  return items->empty() ? Value() : items->front();
}

// Mirrors `first`: the greatest key of a map, the last character of a string, undefined for empty
// input.
Result<Value> last(const FilterArgs &fa) {
  if (fa.value.is_list())
    return fa.value.as_list().empty() ? Value() : fa.value.as_list().back();
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  return items->empty() ? Value() : items->back();
}

// A string stays a string and is reversed by character, so multi-byte characters remain whole.
// Other input gives a list; for a map, that is its keys in descending order.
Result<Value> reverse(const FilterArgs &fa) {
  if (fa.value.is_string()) {
    auto cps = code_points(fa.value.as_string());
    std::string out;
    for (auto it = cps.rbegin(); it != cps.rend(); ++it)
      out += *it;
    return text_like(fa.value, std::move(out));
  }
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  std::reverse(items->begin(), items->end());
  return Value::list(std::move(*items));
}

// "a.b.0" looked up in `v`, as the `attribute` argument of sort, join, map, ... means.
Value attribute_path(const Value &v, std::string_view path) {
  // Takes one step per dot: in {a: {b: [5, 7]}} the path "a.b.1" passes the map under a and the
  // list under b and ends at 7. A missing key or an index past the end makes `cur` undefined, and
  // a further step then returns undefined, so a failed lookup is not reported as an error. An
  // empty path gives `v` itself.
  Value cur = v;
  while (!path.empty()) {
    const size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    if (cur.is_map()) {
      const Value *next = cur.as_map().find(part);
      // The conditional makes a temporary copy first. That keeps the found value alive while the
      // assignment makes `cur` let go of the map that `next` points into.
      cur = next ? *next : Value();
    } else if (cur.is_list() && !part.empty() && std::all_of(part.begin(), part.end(), ::isdigit)) {
      const size_t i = std::stoul(std::string(part));
      cur = i < cur.as_list().size() ? cur.as_list()[i] : Value();
    } else {
      // Reached when a path part is left but `cur` is a scalar, or when a list is asked for
      // something other than digits, such as "x" or "-1".
      return Value();
    }
  }
  return cur;
}

// No attribute means the element itself. An int is turned into decimal text, so 1 picks the second
// item of a list, or the key "1" of a map; dictsort relies on this to choose between key and
// value.
Value attribute_of(const Value &v, const Value *attribute) {
  if (!attribute)
    return v;
  if (attribute->kind() == Kind::Int)
    return attribute_path(v, std::to_string(attribute->as_int()));
  return attribute_path(v, attribute->to_string());
}

// Pairs each item with its sort key, sorts the pairs and moves the items back, so a key is looked
// up once per item and not at each comparison. After an error `items` holds moved-from values and
// must be dropped, as the callers here do.
Result<void> sort_values(ValueList &items, bool reverse, bool case_sensitive,
                         const Value *attribute) {
  std::vector<std::pair<Value, Value>> keyed;
  keyed.reserve(items.size());
  // The key is complete before `v` is emptied: std::move is only a cast, and the move itself
  // happens inside emplace_back.
  for (Value &v : items)
    keyed.emplace_back(attribute_of(v, attribute), std::move(v));
  std::optional<Error> error;
  // The comparator can only answer true or false, so it keeps the first error in `error` for the
  // check after the sort and reports the pair as not less.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
    auto c = order(a.first, b.first, case_sensitive);
    if (!c) {
      if (!error)
        error = c.error();
      return false;
    }
    // Reversing flips the comparison rather than the finished list, so items with equal keys keep
    // their input order in both directions.
    return reverse ? *c > 0 : *c < 0;
  });
  if (error)
    return std::unexpected(*error);
  items.clear();
  for (auto &[k, v] : keyed)
    items.push_back(std::move(v));
  return {};
}

// Letter case is ignored unless `case_sensitive` is set. A map gives a sorted list of its keys,
// since that is what elements yields.
Result<Value> sort(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  if (auto r = sort_values(*items, flag(fa, 0, "reverse", false),
                           flag(fa, 1, "case_sensitive", false), arg(fa, 2, "attribute"));
      !r)
    return std::unexpected(r.error());
  return Value::list(std::move(*items));
}

// Builds [key, value] lists and sorts them by item 0 or 1: {a: 2, b: 1} gives a then b by key, and
// b then a with by="value". Entries start in key order and the sort is stable, so equal values
// stay in key order. The positional arguments are case_sensitive, by, reverse, an order that
// differs from `sort`.
Result<Value> dictsort(const FilterArgs &fa) {
  if (!fa.value.is_map())
    return fail("dictsort() needs a map, not {}", kind_name(fa.value));
  ValueList pairs;
  for (const auto &[k, v] : fa.value.as_map().entries())
    pairs.push_back(Value::list({Value(k), v}));
  const Value *by = arg(fa, 1, "by");
  const Value index(by && by->is_string() && by->as_string() == "value" ? 1 : 0);
  if (auto r = sort_values(pairs, flag(fa, 2, "reverse", false),
                           flag(fa, 0, "case_sensitive", false), &index);
      !r)
    return std::unexpected(r.error());
  return Value::list(std::move(pairs));
}

// The [key, value] lists follow the byte order of the keys. Undefined gives an empty list, but
// none is an error.
Result<Value> items(const FilterArgs &fa) {
  if (fa.value.is_undefined())
    return Value::list({});
  if (!fa.value.is_map())
    return fail("can only get item pairs from a mapping, not {}", kind_name(fa.value));
  ValueList pairs;
  pairs.reserve(fa.value.as_map().size());
  for (const auto &[k, v] : fa.value.as_map().entries())
    pairs.push_back(Value::list({Value(k), v}));
  return Value::list(std::move(pairs));
}

Result<Value> join(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  const Value *sep_v = arg(fa, 0, "d");
  const Value sep = sep_v ? *sep_v : Value("");
  const Value *attribute = arg(fa, 1, "attribute");
  // Whether a safe part occurs must be known before writing starts, because a safe element at the
  // end changes how the earlier ones are written.
  bool any_safe = sep.is_safe();
  for (Value &v : *items) {
    v = attribute_of(v, attribute);
    any_safe |= v.is_safe();
  }
  // One safe part makes the whole result safe under automatic escaping, so the parts without the
  // flag, separator included, are escaped here. Safe "<b>" and plain "<" joined by ", " give "<b>,
  // &lt;". Without a safe part the text stays raw and unflagged, so that it is not escaped twice
  // later.
  const bool escape_parts = fa.autoescape && any_safe;
  std::string out;
  auto put = [&](const Value &v) {
    if (escape_parts && !v.is_safe())
      html_escape(out, v.to_string());
    else
      v.append_to(out);
  };
  for (size_t i = 0; i < items->size(); ++i) {
    if (i)
      put(sep);
    put((*items)[i]);
  }
  return escape_parts ? Value::safe_string(std::move(out)) : Value(std::move(out));
}

// Input that cannot be read as an integer gives the default, or 0 if there is none, rather than an
// error.
Result<Value> int_(const FilterArgs &fa) {
  const Value *d = arg(fa, 0, "default");
  const Value fallback = d ? *d : Value(0);
  const Value *base_v = arg(fa, 1, "base");
  const int base = base_v && base_v->kind() == Kind::Int ? int(base_v->as_int()) : 10;
  switch (fa.value.kind()) {
  case Kind::Int: return fa.value;
  case Kind::Bool: return Value(int64_t(fa.value.as_bool()));
  case Kind::Float: {
    const double f = fa.value.as_float();
    // An int64_t ends near 9.22e18, and casting a larger double is undefined, so the limit lies
    // just below that. NaN and the infinities are caught by the first check.
    if (!std::isfinite(f) || std::fabs(f) >= 9.2e18)
      return fallback;
    // The cast drops the fraction towards zero: -2.7 gives -2.
    return Value(int64_t(f));
  }
  case Kind::String: {
    std::string s = fa.value.as_string();
    size_t a = 0, b = s.size();
    while (a < b && is_space(s[a]))
      ++a;
    while (b > a && is_space(s[b - 1]))
      --b;
    s = s.substr(a, b - a);
    // Underscores are dropped before parsing, so "1_000" reads as 1000.
    std::string digits;
    for (char c : s)
      if (c != '_')
        digits += c;
    if (digits.empty())
      return fallback;
    char *end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old value has
    // to be reset first. The check on `end` below refuses trailing text such as "12px".
    errno = 0;
    const long long v = std::strtoll(digits.c_str(), &end, base);
    if (errno == 0 && end == digits.c_str() + digits.size())
      return Value(int64_t(v));
    // Decimal text that is not a plain integer gets a second try as a float: "3.9" gives 3 and
    // "1e3" gives 1000. An integer too large for 64 bits also comes here and fails the range
    // check.
    if (base == 10) {
      const double f = std::strtod(digits.c_str(), &end);
      if (end == digits.c_str() + digits.size() && std::isfinite(f) && std::fabs(f) < 9.2e18)
        return Value(int64_t(f));
    }
    return fallback;
  }
  default: return fallback;
  }
}

Result<Value> float_(const FilterArgs &fa) {
  const Value *d = arg(fa, 0, "default");
  const Value fallback = d ? *d : Value(0.0);
  switch (fa.value.kind()) {
  case Kind::Int:
  case Kind::Float: return Value(fa.value.as_float());
  case Kind::Bool: return Value(double(fa.value.as_bool()));
  case Kind::String: {
    const std::string &s = fa.value.as_string();
    char *end = nullptr;
    const double f = std::strtod(s.c_str(), &end);
    // The whole text must be used up, so "1.5kg" gives the fallback. An empty string needs its own
    // check, because strtod stops at its start, which is also its end.
    if (!s.empty() && end == s.c_str() + s.size())
      return Value(f);
    return fallback;
  }
  default: return fallback;
  }
}

Result<Value> abs_(const FilterArgs &fa) {
  if (fa.value.kind() == Kind::Int) {
    // INT64_MIN has no positive counterpart in 64 bits, so negating it below would overflow.
    if (fa.value.as_int() == INT64_MIN)
      return fail("integer overflow in abs()");
    return Value(fa.value.as_int() < 0 ? -fa.value.as_int() : fa.value.as_int());
  }
  if (fa.value.kind() == Kind::Float)
    return Value(std::fabs(fa.value.as_float()));
  if (fa.value.kind() == Kind::Bool)
    return Value(int64_t(fa.value.as_bool()));
  return fail("bad operand type for abs(): '{}'", type_name(fa.value));
}

// The result is a float even when the input is an int. A precision that is not an int counts as 0.
Result<Value> round_(const FilterArgs &fa) {
  if (!fa.value.is_number())
    return fail("round() needs a number, not {}", kind_name(fa.value));
  const Value *p = arg(fa, 0, "precision");
  const int64_t precision = p && p->kind() == Kind::Int ? p->as_int() : 0;
  const Value *m = arg(fa, 1, "method");
  const std::string method = m ? m->to_string() : "common";
  // Moves the wanted digit to the units place, rounds there and moves it back: 3.14159 with
  // precision 2 becomes 314.159, then 314, then 3.14. A negative precision rounds to tens or
  // hundreds.
  const double scale = std::pow(10.0, double(precision));
  const double x = fa.value.as_float() * scale;
  double r;
  if (method == "common")
    r = std::nearbyint(x); // halves to even, as Python rounds
  else if (method == "ceil")
    r = std::ceil(x);
  else if (method == "floor")
    r = std::floor(x);
  else
    return fail("method must be 'common', 'ceil' or 'floor'");
  return Value(r / scale);
}

// A string `width` is used as the padding itself and an int gives a number of spaces, with
// negative ones taken as 0; otherwise the padding is 4 spaces.
Result<Value> indent(const FilterArgs &fa) {
  const Value *w = arg(fa, 0, "width");
  std::string pad =
      w && w->is_string()
          ? w->as_string()
          : std::string(w && w->kind() == Kind::Int ? size_t(std::max<int64_t>(0, w->as_int())) : 4,
                        ' ');
  const bool indent_first = flag(fa, 1, "first", false);
  const bool blank = flag(fa, 2, "blank", false);
  const std::string s = fa.value.to_string();
  std::string out;
  size_t start = 0;
  bool first_line = true;
  // `start` equals the size after a final newline and for empty text. That last round finds no
  // newline and leaves through `last`.
  while (start <= s.size()) {
    size_t nl = s.find('\n', start);
    const bool last = nl == std::string::npos;
    if (last)
      nl = s.size();
    const std::string_view line(s.data() + start, nl - start);
    // The first line is padded only with `first`, empty lines only with `blank`, and the empty
    // piece after a final newline not at all: "a\n\nb\n" becomes "a\n\n    b\n" by default.
    if ((first_line ? indent_first : true) && (blank || !line.empty()) &&
        !(last && line.empty() && !first_line))
      out += pad;
    out += line;
    if (last)
      break;
    out += '\n';
    start = nl + 1;
    first_line = false;
  }
  return text_like(fa.value, std::move(out));
}

// Reads a single map key and does not split the name at dots, unlike attribute_path. A value that
// is not a map gives undefined.
Result<Value> attr(const FilterArgs &fa) {
  const Value *name = arg(fa, 0, "name");
  if (!name || !name->is_string())
    return fail("attr() needs a name");
  const Value *v = fa.value.get(name->as_string());
  return v ? *v : Value();
}

// Has two forms: the keyword `attribute` picks a part of each element, otherwise the first
// argument names a filter to run on each. The keyword is checked first, and positional arguments
// are then ignored.
Result<Value> map_(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  if (const Value *a = fa.kwargs ? fa.kwargs->find("attribute") : nullptr) {
    const Value *d = fa.kwargs->find("default");
    for (Value &v : *items) {
      v = attribute_of(v, a);
      // Only undefined takes the default; an attribute that is present but none stays none.
      if (v.is_undefined() && d)
        v = *d;
    }
    return Value::list(std::move(*items));
  }
  if (fa.args.empty() || !fa.args[0].is_string())
    return fail("map() needs a filter name or attribute=");
  // Looked up once before the loop, so an unknown name is an error even for an empty list.
  FilterFn f = find_filter(fa.args[0].as_string());
  if (!f)
    return fail("no filter named '{}'", fa.args[0].as_string());
  for (Value &v : *items) {
    // The inner filter gets the arguments behind its name, no keywords and the same escaping mode:
    // map("replace", "a", "b") calls replace with "a" and "b" on each element.
    FilterArgs inner{v, fa.args.subspan(1), nullptr, fa.autoescape};
    auto r = f(inner);
    if (!r)
      return r;
    v = std::move(*r);
  }
  return Value::list(std::move(*items));
}

// select/reject and selectattr/rejectattr: keep the elements that pass (or fail) a test.
Result<Value> select_impl(const FilterArgs &fa, bool keep, bool by_attribute) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  // `next` walks the positional arguments: the attribute if one is expected, then the test name,
  // and the rest goes to the test. For selectattr("n", "gt", 3) these are "n", "gt" and [3].
  size_t next = 0;
  const Value *attribute = nullptr;
  if (by_attribute) {
    if (fa.args.empty())
      return fail("an attribute name is required");
    attribute = &fa.args[next++];
  }
  TestFn test = nullptr;
  if (next < fa.args.size()) {
    if (!fa.args[next].is_string())
      return fail("a test name must be a string");
    test = find_test(fa.args[next].as_string());
    if (!test)
      return fail("no test named '{}'", fa.args[next].as_string());
    ++next;
  }
  ValueList out;
  for (const Value &v : *items) {
    // The test sees only the attribute, while the whole element is kept. Without a test name
    // truthiness decides.
    const Value subject = attribute_of(v, attribute);
    bool pass = subject.truthy();
    if (test) {
      auto r = test(subject, fa.args.subspan(next));
      if (!r)
        return std::unexpected(r.error());
      pass = *r;
    }
    if (pass == keep)
      out.push_back(v);
  }
  return Value::list(std::move(out));
}

Result<Value> select(const FilterArgs &fa) { return select_impl(fa, true, false); }
Result<Value> reject(const FilterArgs &fa) { return select_impl(fa, false, false); }
Result<Value> selectattr(const FilterArgs &fa) { return select_impl(fa, true, true); }
Result<Value> rejectattr(const FilterArgs &fa) { return select_impl(fa, false, true); }

// Scans once and returns the whole element, not the attribute it was compared by. The strict
// comparison keeps the earliest of equal elements. Empty input gives undefined, and a single
// element is returned without being compared.
Result<Value> extreme(const FilterArgs &fa, bool want_max) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  if (items->empty())
    return Value();
  const bool case_sensitive = flag(fa, 0, "case_sensitive", false);
  const Value *attribute = arg(fa, 1, "attribute");
  size_t best = 0;
  for (size_t i = 1; i < items->size(); ++i) {
    auto c = order(attribute_of((*items)[i], attribute), attribute_of((*items)[best], attribute),
                   case_sensitive);
    if (!c)
      return std::unexpected(c.error());
    if (want_max ? *c > 0 : *c < 0)
      best = i;
  }
  return (*items)[best];
}

Result<Value> max_(const FilterArgs &fa) { return extreme(fa, true); }
Result<Value> min_(const FilterArgs &fa) { return extreme(fa, false); }

// Adds from the left, beginning with `start` or the int 0, so empty input gives that starting
// value. The first addition that fails ends the sum with its error.
Result<Value> sum(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  const Value *attribute = arg(fa, 0, "attribute");
  const Value *start = arg(fa, 1, "start");
  Value total = start ? *start : Value(0);
  for (const Value &v : *items) {
    auto r = binary_op(BinOp::Add, total, attribute_of(v, attribute), false);
    if (!r)
      return r;
    total = std::move(*r);
  }
  return total;
}

// Keeps the first of equal elements in input order. Equality is that of Value, so [1, 1.0, "a",
// "A"] gives [1, "a", "A"]. Each element is compared with those already kept, so the cost grows
// with the square of the number of distinct elements.
Result<Value> unique(const FilterArgs &fa) {
  auto items = elements(fa.value);
  if (!items)
    return std::unexpected(items.error());
  ValueList out;
  for (const Value &v : *items)
    if (std::find(out.begin(), out.end(), v) == out.end())
      out.push_back(v);
  return Value::list(std::move(out));
}

// Counts the places where a word starts. Bytes of multi-byte characters belong to words, so "naïve
// test-case" gives 3: the ï does not split its word, but the hyphen does.
Result<Value> wordcount(const FilterArgs &fa) {
  const std::string s = fa.value.to_string();
  int64_t n = 0;
  bool in_word = false;
  for (char c : s) {
    const bool word = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80);
    if (word && !in_word)
      ++n;
    in_word = word;
  }
  return Value(n);
}

// One table row. The name views a string literal, which lives as long as the program and lets the
// table be constexpr.
struct NamedFilter {
  std::string_view name;
  FilterFn fn;
};

// Sorted by name for binary search.
constexpr NamedFilter kFilters[] = {
    {"abs", abs_},          {"attr", attr},       {"capitalize", capitalize},
    {"count", length},      {"d", default_},      {"default", default_},
    {"dictsort", dictsort}, {"e", escape},        {"escape", escape},
    {"first", first},       {"float", float_},    {"indent", indent},
    {"int", int_},          {"items", items},     {"join", join},
    {"last", last},         {"length", length},   {"list", list},
    {"lower", lower},       {"map", map_},        {"max", max_},
    {"min", min_},          {"reject", reject},   {"rejectattr", rejectattr},
    {"replace", replace},   {"reverse", reverse}, {"round", round_},
    {"safe", safe},         {"select", select},   {"selectattr", selectattr},
    {"sort", sort},         {"string", string},   {"sum", sum},
    {"title", title},       {"tojson", tojson},   {"trim", trim},
    {"unique", unique},     {"upper", upper},     {"wordcount", wordcount},
};

// --- tests -----------------------------------------------------------------------------

Result<bool> t_defined(const Value &v, std::span<const Value>) { return !v.is_undefined(); }
Result<bool> t_undefined(const Value &v, std::span<const Value>) { return v.is_undefined(); }
Result<bool> t_none(const Value &v, std::span<const Value>) { return v.is_none(); }
Result<bool> t_boolean(const Value &v, std::span<const Value>) { return v.kind() == Kind::Bool; }
Result<bool> t_true(const Value &v, std::span<const Value>) {
  return v.kind() == Kind::Bool && v.as_bool();
}
Result<bool> t_false(const Value &v, std::span<const Value>) {
  return v.kind() == Kind::Bool && !v.as_bool();
}
Result<bool> t_integer(const Value &v, std::span<const Value>) { return v.kind() == Kind::Int; }
Result<bool> t_float(const Value &v, std::span<const Value>) { return v.kind() == Kind::Float; }
// Counts bools as numbers, in line with int_operand, although the `integer` and `float` tests
// refuse them.
Result<bool> t_number(const Value &v, std::span<const Value>) {
  return v.is_number() || v.kind() == Kind::Bool;
}
Result<bool> t_string(const Value &v, std::span<const Value>) { return v.is_string(); }
Result<bool> t_mapping(const Value &v, std::span<const Value>) { return v.is_map(); }
Result<bool> t_sequence(const Value &v, std::span<const Value>) {
  return v.is_list() || v.is_string() || v.is_map() || v.is_undefined();
}
// Accepts the kinds that elements can walk, including undefined, which it walks as an empty list.
Result<bool> t_iterable(const Value &v, std::span<const Value>) {
  return v.is_list() || v.is_string() || v.is_map() || v.is_undefined();
}
Result<bool> t_callable(const Value &v, std::span<const Value>) { return v.is_callable(); }
Result<bool> t_escaped(const Value &v, std::span<const Value>) { return v.is_safe(); }
// Holds when lowering changes nothing, so text without letters, such as "123" or "", passes both
// this test and `upper`.
Result<bool> t_lower(const Value &v, std::span<const Value>) {
  const std::string s = v.to_string();
  return map_case(s, false) == s;
}
Result<bool> t_upper(const Value &v, std::span<const Value>) {
  const std::string s = v.to_string();
  return map_case(s, true) == s;
}

// Takes true as 1 and false as 0. Floats are refused even when whole, so testing 4.0 with `even`
// is an error rather than false.
Result<int64_t> int_operand(const Value &v) {
  if (v.kind() == Kind::Int)
    return v.as_int();
  if (v.kind() == Kind::Bool)
    return int64_t(v.as_bool());
  return fail("expected an integer, got {}", kind_name(v));
}

Result<bool> t_odd(const Value &v, std::span<const Value>) {
  auto i = int_operand(v);
  if (!i)
    return std::unexpected(i.error());
  // Compared with 0 and not with 1, because in C++ the remainder takes the sign of the dividend:
  // -3 % 2 is -1.
  return *i % 2 != 0;
}
Result<bool> t_even(const Value &v, std::span<const Value>) {
  auto i = int_operand(v);
  if (!i)
    return std::unexpected(i.error());
  return *i % 2 == 0;
}
Result<bool> t_divisibleby(const Value &v, std::span<const Value> args) {
  if (args.size() != 1)
    return fail("divisibleby needs one argument");
  auto i = int_operand(v);
  auto d = int_operand(args[0]);
  if (!i)
    return std::unexpected(i.error());
  if (!d)
    return std::unexpected(d.error());
  // A remainder by zero is undefined in C++, so it has to become an error before the division
  // below.
  if (*d == 0)
    return fail("integer modulo by zero");
  return *i % *d == 0;
}

// A TestFn has no room for extra data, so the operator is a template argument and each operator
// gets a function of its own: `x is gt 3` runs compare with Gt, x and 3.
template <CmpOp op> Result<bool> t_compare(const Value &v, std::span<const Value> args) {
  if (args.size() != 1)
    return fail("a comparison test needs one argument");
  return compare(op, v, args[0]);
}

Result<bool> t_in(const Value &v, std::span<const Value> args) {
  if (args.size() != 1)
    return fail("the 'in' test needs one argument");
  // The operands change places: the tested value is what is searched for, and the argument is the
  // container.
  return contains(args[0], v);
}

Result<bool> t_sameas(const Value &v, std::span<const Value> args) {
  if (args.size() != 1)
    return fail("sameas needs one argument");
  const Value &o = args[0];
  // Kinds must match, so unlike with `==` the int 1 is not the same as 1.0. None and undefined
  // have one value each, so for them equal kinds settle the matter.
  if (v.kind() != o.kind())
    return false;
  if (v.is_none() || v.is_undefined())
    return true;
  if (v.kind() == Kind::Bool)
    return v.as_bool() == o.as_bool();
  return false;
}

struct NamedTest {
  std::string_view name;
  TestFn fn;
};

// Rows must stay in byte order, with symbols before letters and a prefix before the longer name,
// as "<" before "<=". Several names may share one function.
constexpr NamedTest kTests[] = {
    {"!=", t_compare<CmpOp::Ne>},
    {"<", t_compare<CmpOp::Lt>},
    {"<=", t_compare<CmpOp::Le>},
    {"==", t_compare<CmpOp::Eq>},
    {">", t_compare<CmpOp::Gt>},
    {">=", t_compare<CmpOp::Ge>},
    {"boolean", t_boolean},
    {"callable", t_callable},
    {"defined", t_defined},
    {"divisibleby", t_divisibleby},
    {"eq", t_compare<CmpOp::Eq>},
    {"equalto", t_compare<CmpOp::Eq>},
    {"escaped", t_escaped},
    {"even", t_even},
    {"false", t_false},
    {"float", t_float},
    {"ge", t_compare<CmpOp::Ge>},
    {"greaterthan", t_compare<CmpOp::Gt>},
    {"gt", t_compare<CmpOp::Gt>},
    {"in", t_in},
    {"integer", t_integer},
    {"iterable", t_iterable},
    {"le", t_compare<CmpOp::Le>},
    {"lessthan", t_compare<CmpOp::Lt>},
    {"lower", t_lower},
    {"lt", t_compare<CmpOp::Lt>},
    {"mapping", t_mapping},
    {"ne", t_compare<CmpOp::Ne>},
    {"none", t_none},
    {"number", t_number},
    {"odd", t_odd},
    {"sameas", t_sameas},
    {"sequence", t_sequence},
    {"string", t_string},
    {"true", t_true},
    {"undefined", t_undefined},
    {"upper", t_upper},
};

// lower_bound gives the first row not less than `name`, which for an unknown name is a different
// row or the end: "foo" among the filters lands on "indent". Hence both checks, with the one for
// the end first, since that position must not be read. A miss gives null.
template <class Table>
auto find_in(const Table &table, std::string_view name) -> decltype(std::begin(table)->fn) {
  auto it = std::lower_bound(std::begin(table), std::end(table), name,
                             [](const auto &e, std::string_view n) { return e.name < n; });
  return it != std::end(table) && it->name == name ? it->fn : nullptr;
}

} // namespace

// The assertion checks the order of the table at compile time, so a row in the wrong place stops
// the build instead of making some lookups miss. Callers must check for null, which stands for an
// unknown name.
FilterFn find_filter(std::string_view name) {
  static_assert(
      std::is_sorted(std::begin(kFilters), std::end(kFilters),
                     [](const NamedFilter &a, const NamedFilter &b) { return a.name < b.name; }));
  return find_in(kFilters, name);
}

// Works like find_filter on the table of tests: names match exactly, including case, and an
// unknown one gives null.
TestFn find_test(std::string_view name) {
  static_assert(
      std::is_sorted(std::begin(kTests), std::end(kTests),
                     [](const NamedTest &a, const NamedTest &b) { return a.name < b.name; }));
  return find_in(kTests, name);
}

} // namespace template_jinja::detail
