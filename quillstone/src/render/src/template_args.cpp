/*
 * Turns loosely typed template values into strings, type references and link targets, and stops at
 * the first thing that does not fit. Type references recurse: `read_type_ref` reads `type_args`
 * through `template_value_deserialize_type_refs`, which calls it again for each element. Link
 * targets take two passes, because the tag decides how the other members are read and may come
 * after them in a map: the entries are collected first, then matched against the chosen variant.
 * Results are built in locals, so a failure hands back an error and no half-filled record.
 */
#include "quillstone/render/template_args.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "support/record_errors.h"

namespace quillstone::render {
namespace {

using kestrine::Error;
using kestrine::Result;
using template_jinja::Kind;
using template_jinja::Value;

constexpr std::string_view kPlainObject = "cannot deserialize plain objects";
// The position in this list is the variant number. The shapes, the arities, the member names and
// the final switch in `read_link_target` use the same order, so a change here has to be made in
// all of them.
constexpr std::array<std::string_view, 4> kTargetTags = {"href", "cref", "xref", "langword"};
constexpr std::array<std::string_view, 4> kTargetShapes = {
    "struct variant LinkTarget::Href with 1 element",
    "struct variant LinkTarget::Cref with 2 elements",
    "struct variant LinkTarget::Xref with 1 element",
    "struct variant LinkTarget::Langword with 1 element"};
// Counts members without the tag: a cref has its text and its resolved target.
constexpr std::array<size_t, 4> kTargetArity = {1, 2, 1, 1};
// The position here is the index that `read_member` switches on, and also the order of the
// elements when a type reference comes as a list.
constexpr std::array<std::string_view, 4> kTypeRefMembers = {"name", "uid", "url", "type_args"};
// A list is read as a type reference when it has at least the first three members.
constexpr size_t kTypeRefMinElements = 3;

// What a type error says it found.
std::string found(const Value &v) {
  // Scalars are quoted with their value, while lists and maps are named by kind alone, which keeps
  // the message short however large they are.
  switch (v.kind()) {
  case Kind::Undefined: return "undefined value";
  case Kind::None: return "none";
  case Kind::Bool: return fmt::format("boolean `{}`", v.as_bool());
  case Kind::Int: return fmt::format("integer `{}`", v.as_int());
  case Kind::Float: return fmt::format("floating point `{}`", v.as_float());
  case Kind::String: return fmt::format("string \"{}\"", v.as_string());
  case Kind::List: return "sequence";
  case Kind::Map: return "map";
  case Kind::Callable: return "plain object";
  }
  return "value";
}

Error type_error(const Value &v, std::string_view expected) {
  // A callable gets the same message whatever was expected, as in `read_through`.
  if (v.kind() == Kind::Callable)
    return Error(std::string(kPlainObject));
  return Error(kestrine::record_errors::invalid_type(found(v), expected));
}
Error missing(std::string_view member) {
  return Error(kestrine::record_errors::missing_field(member));
}
Error duplicate(std::string_view member) {
  return Error(kestrine::record_errors::duplicate_field(member));
}
Error invalid_length(size_t n, std::string_view expected) {
  return Error(kestrine::record_errors::invalid_length(n, expected));
}

// Reads a value in full and discards it: fails on a plain object anywhere inside.
Result<void> read_through(const Value &v) {
  if (v.kind() == Kind::Callable)
    return std::unexpected(Error(std::string(kPlainObject)));
  // Recursion finds a callable at any depth, for example in a list inside a map. Other scalars
  // pass.
  if (v.is_list())
    for (const Value &item : v.as_list())
      if (auto r = read_through(item); !r)
        return r;
  if (v.is_map())
    for (const auto &[key, item] : v.as_map().entries())
      if (auto r = read_through(item); !r)
        return r;
  return {};
}

// Two layers: an error means a wrong kind, while success holding nullopt means none or undefined.
// An empty string is a text and is kept.
Result<std::optional<std::string>> optional_string(const Value &v) {
  if (v.is_undefined() || v.is_none())
    return std::nullopt;
  auto text = template_value_deserialize_string(v);
  if (!text)
    return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

// A member key of a map: a member name, or its position written as an unsigned number
// (which a template map, keyed by text, cannot hold; kept for lists of pairs).
std::optional<size_t> member_index(std::string_view key, std::span<const std::string_view> names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (key == names[i])
      return i;
  return std::nullopt;
}

} // namespace

Result<std::string> template_value_deserialize_string(const Value &value) {
  if (value.is_string())
    return value.as_string();
  return std::unexpected(type_error(value, "a string"));
}

Result<std::vector<api::TypeRef>> template_value_deserialize_type_refs(const Value &value) {
  if (!value.is_list())
    return std::unexpected(type_error(value, "a sequence"));
  std::vector<api::TypeRef> out;
  out.reserve(value.as_list().size());
  for (const Value &item : value.as_list()) {
    auto ref = read_type_ref(item);
    if (!ref)
      return std::unexpected(ref.error());
    out.push_back(std::move(*ref));
  }
  return out;
}

Result<api::TypeRef> read_type_ref(const Value &value) {
  api::TypeRef ref;
  // Shared by the map and the list form, so both apply the same kind checks. It writes straight
  // into `ref`, which is returned once every member has been read.
  auto read_member = [&](size_t index, const Value &v) -> Result<void> {
    switch (index) {
    case 0: {
      auto name = template_value_deserialize_string(v);
      if (!name)
        return std::unexpected(name.error());
      ref.name = std::move(*name);
      return {};
    }
    case 1:
    case 2: {
      auto text = optional_string(v);
      if (!text)
        return std::unexpected(text.error());
      (index == 1 ? ref.uid : ref.url) = std::move(*text);
      return {};
    }
    default: {
      auto args = template_value_deserialize_type_refs(v);
      if (!args)
        return std::unexpected(args.error());
      ref.type_args = std::move(*args);
      return {};
    }
    }
  };
  if (value.is_map()) {
    // Guards against a repeated member name, and afterwards tells whether `name` was there.
    std::array<bool, 4> seen{};
    for (const auto &[key, v] : value.as_map().entries()) {
      std::optional<size_t> index = member_index(key, kTypeRefMembers);
      if (!index) {
        // An unknown member is skipped, but its value is still walked, so a callable inside it
        // fails the whole read.
        if (auto r = read_through(v); !r)
          return std::unexpected(r.error());
        continue;
      }
      if (seen[*index])
        return std::unexpected(duplicate(kTypeRefMembers[*index]));
      seen[*index] = true;
      if (auto r = read_member(*index, v); !r)
        return std::unexpected(r.error());
    }
    if (!seen[0])
      return std::unexpected(missing("name"));
    return ref;
  }
  if (value.is_list()) {
    const auto &items = value.as_list();
    // Sizes 3 and 4 pass. With 3 the loop ends at `url` and `type_args` stays empty; 2 or 5 is a
    // length error.
    if (items.size() < kTypeRefMinElements || items.size() > kTypeRefMembers.size())
      return std::unexpected(invalid_length(items.size(), "struct TypeRef with 4 elements"));
    for (size_t i = 0; i < items.size(); ++i)
      if (auto r = read_member(i, items[i]); !r)
        return std::unexpected(r.error());
    return ref;
  }
  return std::unexpected(type_error(value, "struct TypeRef"));
}

Result<LinkTarget> read_link_target(const Value &value) {
  // 1. Buffer: the tag and the other entries (keyed) or elements (positional).
  const Value *tag = nullptr;
  // Holds views and pointers into `value`; nothing is copied until the variant is known.
  std::vector<std::pair<std::string_view, const Value *>> keyed;
  std::vector<const Value *> positional;
  bool by_position = false;
  if (value.is_map()) {
    for (const auto &[key, v] : value.as_map().entries()) {
      // Runs on every entry before the tag is judged, so a callable under an unrelated key is
      // reported ahead of a missing or unknown "type".
      if (auto r = read_through(v); !r)
        return std::unexpected(r.error());
      if (key == "type") {
        if (tag)
          return std::unexpected(duplicate("type"));
        tag = &v;
      } else {
        keyed.emplace_back(key, &v);
      }
    }
  } else if (value.is_list()) {
    by_position = true;
    for (const Value &v : value.as_list()) {
      if (auto r = read_through(v); !r)
        return std::unexpected(r.error());
      // The first element is the tag: ["href", "a.html"] leaves one positional member.
      if (!tag)
        tag = &v;
      else
        positional.push_back(&v);
    }
  } else {
    return std::unexpected(type_error(value, "internally tagged enum LinkTarget"));
  }
  if (!tag)
    return std::unexpected(missing("type"));

  // 2. The variant.
  size_t variant = 0;
  if (tag->is_string()) {
    std::optional<size_t> index = member_index(tag->as_string(), kTargetTags);
    if (!index)
      return std::unexpected(Error(kestrine::record_errors::unknown_variant(
          tag->as_string(), "one of `href`, `cref`, `xref`, `langword`")));
    variant = *index;
  } else if (tag->kind() == Kind::Int && tag->as_int() >= 0) {
    // The bound is checked before the number becomes an index: 3 selects langword, 4 is an invalid
    // value.
    if (tag->as_int() >= int64_t(kTargetTags.size()))
      return std::unexpected(Error(kestrine::record_errors::invalid_value(
          fmt::format("integer `{}`", tag->as_int()), "variant index 0 <= i < 4")));
    variant = size_t(tag->as_int());
  } else {
    // Negative integers land here as well, so -1 is a type error and not an index out of range.
    return std::unexpected(type_error(*tag, "variant identifier"));
  }

  // 3. Its members: the first is a required text, a cref's second an optional text.
  const size_t arity = kTargetArity[variant];
  std::array<const Value *, 2> members{};
  if (by_position) {
    // The count must match exactly. ["cref", "TShape"] fails, since a cref in list form needs its
    // second element even if that is none.
    if (positional.size() != arity)
      return std::unexpected(invalid_length(positional.size(), kTargetShapes[variant]));
    for (size_t i = 0; i < arity; ++i)
      members[i] = positional[i];
  } else {
    static constexpr std::array<std::array<std::string_view, 2>, 4> kNames = {
        {{"href", ""}, {"cref", "resolved"}, {"uid", ""}, {"keyword", ""}}};
    // Keys that the variant does not know are ignored: an href target may carry "resolved" without
    // effect.
    for (const auto &[key, v] : keyed) {
      // Stopping at the arity keeps the "" fillers in `kNames` from being compared with a key.
      for (size_t i = 0; i < arity; ++i) {
        if (key != kNames[variant][i])
          continue;
        if (members[i])
          return std::unexpected(duplicate(key));
        members[i] = v;
      }
    }
    if (!members[0])
      return std::unexpected(missing(kNames[variant][0]));
  }
  // `members[0]` is set on both paths: the length check ensures it for a list, the missing-member
  // check for a map.
  auto first = template_value_deserialize_string(*members[0]);
  if (!first)
    return std::unexpected(first.error());
  switch (variant) {
  case 0: return LinkTarget{LinkTarget::Href{std::move(*first)}};
  case 1: {
    std::optional<std::string> resolved;
    // Null when a map has no "resolved"; the cref then gets nullopt, the same as for an explicit
    // none.
    if (members[1]) {
      auto text = optional_string(*members[1]);
      if (!text)
        return std::unexpected(text.error());
      resolved = std::move(*text);
    }
    return LinkTarget{LinkTarget::Cref{std::move(*first), std::move(resolved)}};
  }
  case 2: return LinkTarget{LinkTarget::Xref{std::move(*first)}};
  default: return LinkTarget{LinkTarget::Langword{std::move(*first)}};
  }
}

} // namespace quillstone::render
