// Reading template values back into type references and link targets: what reads, and
// the error text of each refusal.
#include "quillstone/render/template_args.h"

#include <cctype>
#include <functional>
#include <type_traits>

#include <gtest/gtest.h>

#include "quillstone/content/model_json.h"
#include "quillstone/render/template_values.h"

namespace {

using namespace quillstone::render;
using template_jinja::Value;
using Entries = std::vector<template_jinja::ValueMap::Entry>;

// A function value stands in for any object without a template-data form. The readers refuse it
// with "cannot deserialize plain objects", whether it is the whole value or one member.
Value plain_object() {
  return Value::function("f", [](auto) -> kestrine::Result<Value> { return Value(); });
}

// Folds success and failure into one string so that a table row needs a single expected text.
// Failures get the prefix "error: ", a string result is returned bare, and other results are
// compared as compact JSON.
template <class T> std::string shown(const kestrine::Result<T> &r) {
  if (!r)
    return "error: " + r.error().display();
  // The branch must be constexpr: with T as std::string the json_of call is discarded and never
  // has to compile.
  if constexpr (std::is_same_v<T, std::string>)
    return *r;
  else
    return json_of(*r).dump();
}
// Overload resolution prefers this non-template function for type references, which are written by
// the json_of of the api namespace.
std::string shown(const kestrine::Result<quillstone::api::TypeRef> &r) {
  return r ? quillstone::api::json_of(*r).dump() : "error: " + r.error().display();
}

// One row of the table. The read is stored as a callable, so its values are built while its test
// runs and not during static initialization.
struct Case {
  const char *name;
  std::function<std::string()> read;
  const char *expected;
};

// The row names become test names, so they must stay distinct after every character other than a
// letter or digit has turned into "_".
const Case kCases[] = {
    // Text
    {"string", [] { return shown(template_value_deserialize_string(Value("x"))); }, "x"},
    {"number as text", [] { return shown(template_value_deserialize_string(Value(5))); },
     "error: invalid type: integer `5`, expected a string"},
    {"none as text", [] { return shown(template_value_deserialize_string(Value::none())); },
     "error: invalid type: none, expected a string"},
    {"plain object as text",
     [] { return shown(template_value_deserialize_string(plain_object())); },
     "error: cannot deserialize plain objects"},
    // Type references
    {"type ref with only a name",
     [] {
       // Only the name is required. Missing uid and url are written as null, while empty type
       // arguments leave no key at all.
       return shown(read_type_ref(Value::map({{"name", Value("T")}})));
     },
     R"({"name":"T","uid":null,"url":null})"},
    {"type ref ignores other members, uid none is absent",
     [] {
       return shown(read_type_ref(Value::map({{"name", Value("T")},
                                              {"kind", Value("class")},
                                              {"uid", Value::none()},
                                              {"url", Value("T.html")}})));
     },
     R"({"name":"T","uid":null,"url":"T.html"})"},
    {"type ref without name",
     [] {
       return shown(read_type_ref(Value::map({{"uid", Value("T:X")}})));
     },
     "error: missing field `name`"},
    {"type ref with a plain object among skipped members",
     [] {
       // No field is called "extra", yet its value still matters: an unknown member is skipped
       // only if it can be read.
       return shown(read_type_ref(Value::map({{"name", Value("T")}, {"extra", plain_object()}})));
     },
     "error: cannot deserialize plain objects"},
    {"type ref with type arguments",
     [] {
       // Type arguments are read as type references themselves, so the inner map follows the same
       // rules and needs only a name.
       Value arg = Value::map({{"name", Value("Integer")}});
       return shown(read_type_ref(
           Value::map({{"name", Value("TList<T>")}, {"type_args", Value::list({arg})}})));
     },
     R"({"name":"TList<T>","uid":null,"url":null,"type_args":[{"name":"Integer","uid":null,"url":null}]})"},
    {"type ref from a list of three",
     [] {
       // A list is read by position: name, uid, url, then type arguments. Three elements suffice
       // because the last may be left out, but the single element of the next row ends before uid
       // and is refused.
       return shown(read_type_ref(Value::list({Value("T"), Value("T:T"), Value::none()})));
     },
     R"({"name":"T","uid":"T:T","url":null})"},
    {"type ref from a short list", [] { return shown(read_type_ref(Value::list({Value("T")}))); },
     "error: invalid length 1, expected struct TypeRef with 4 elements"},
    {"type ref from text", [] { return shown(read_type_ref(Value("T"))); },
     "error: invalid type: string \"T\", expected struct TypeRef"},
    {"type args not a list",
     [] {
       return shown(read_type_ref(Value::map({{"name", Value("T")}, {"type_args", Value(1)}})));
     },
     "error: invalid type: integer `1`, expected a sequence"},
    // Link targets
    {"cref without resolved",
     [] {
       return shown(
           read_link_target(Value::map({{"type", Value("cref")}, {"cref", Value("TShape")}})));
     },
     R"({"type":"cref","cref":"TShape"})"},
    {"xref by ordinal",
     [] {
       // A tag may also be a number counting from 0 in the order href, cref, xref, langword, so 2
       // selects xref.
       return shown(read_link_target(Value::map({{"type", Value(2)}, {"uid", Value("page")}})));
     },
     R"({"type":"xref","uid":"page"})"},
    {"signed ordinal",
     [] {
       // A negative number is refused for its type, before any range check; the 7 in the next row
       // has the right type and fails on its range.
       return shown(read_link_target(Value::map({{"type", Value(-1)}, {"uid", Value("page")}})));
     },
     "error: invalid type: integer `-1`, expected variant identifier"},
    {"ordinal out of range",
     [] {
       return shown(read_link_target(Value::map({{"type", Value(7)}})));
     },
     "error: invalid value: integer `7`, expected variant index 0 <= i < 4"},
    {"unknown tag",
     [] {
       return shown(read_link_target(Value::map({{"type", Value("link")}})));
     },
     "error: unknown variant `link`, expected one of `href`, `cref`, `xref`, `langword`"},
    {"no tag",
     [] {
       // The href member alone does not select a variant; without the tag the read fails.
       return shown(read_link_target(Value::map({{"href", Value("h")}})));
     },
     "error: missing field `type`"},
    {"extra entry is skipped",
     [] {
       return shown(read_link_target(
           Value::map({{"type", Value("href")}, {"href", Value("h")}, {"x", Value(1)}})));
     },
     R"({"type":"href","href":"h"})"},
    {"extra plain object fails",
     [] {
       return shown(read_link_target(
           Value::map({{"type", Value("href")}, {"href", Value("h")}, {"x", plain_object()}})));
     },
     "error: cannot deserialize plain objects"},
    {"missing member",
     [] {
       return shown(read_link_target(Value::map({{"type", Value("langword")}})));
     },
     "error: missing field `keyword`"},
    {"member of the wrong kind",
     [] {
       return shown(read_link_target(Value::map({{"type", Value("href")}, {"href", Value(true)}})));
     },
     "error: invalid type: boolean `true`, expected a string"},
    {"xref from a list",
     [] {
       // In list form the first element is the tag and the rest are the variant's members in
       // order.
       return shown(read_link_target(Value::list({Value("xref"), Value("u")})));
     },
     R"({"type":"xref","uid":"u"})"},
    {"cref list too short", [] { return shown(read_link_target(Value::list({Value("cref")}))); },
     "error: invalid length 0, expected struct variant LinkTarget::Cref with 2 elements"},
    {"href list too long",
     [] {
       // Lengths in these messages leave out the tag: three elements here count as 2, and the lone
       // "cref" above counts as 0. The list form of cref wants both members, although the map form
       // may omit resolved.
       return shown(read_link_target(Value::list({Value("href"), Value("a"), Value("b")})));
     },
     "error: invalid length 2, expected struct variant LinkTarget::Href with 1 element"},
    {"empty list", [] { return shown(read_link_target(Value::list({}))); },
     "error: missing field `type`"},
    {"text as target", [] { return shown(read_link_target(Value("x"))); },
     "error: invalid type: string \"x\", expected internally tagged enum LinkTarget"},
    {"plain object as target", [] { return shown(read_link_target(plain_object())); },
     "error: cannot deserialize plain objects"},
};

class TemplateArgs : public testing::TestWithParam<Case> {};

TEST_P(TemplateArgs, Reads) { EXPECT_EQ(GetParam().read(), GetParam().expected); }

// GoogleTest accepts only letters, digits and underscores in parameter names, so "number as text"
// runs as Cases/TemplateArgs.Reads/number_as_text.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateArgs, testing::ValuesIn(kCases), [](const auto &info) {
  std::string name;
  // The cast keeps a negative char away from isalnum, whose behaviour is undefined for such
  // values.
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Round trip through the writer and the reader, compared as JSON. Cref appears twice because its
// second member is optional.
TEST(TemplateArgs, WrittenTargetsReadBack) {
  const LinkTarget targets[] = {{LinkTarget::Href{"h"}},
                                {LinkTarget::Cref{"c", std::nullopt}},
                                {LinkTarget::Cref{"c", "M:X"}},
                                {LinkTarget::Xref{"x"}},
                                {LinkTarget::Langword{"nil"}}};
  for (const LinkTarget &t : targets) {
    auto back = read_link_target(to_template_value(t));
    // This has to be an assertion that stops the test, since the next line dereferences the
    // result.
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(json_of(*back).dump(), json_of(t).dump());
  }
  // The outer reference has a uid and no url, the inner one a url and no uid, so a mix-up of the
  // two members would show at either level.
  quillstone::api::TypeRef ref{
      "TList<T>", "T:U.TList`1", std::nullopt, {{"Integer", std::nullopt, "I.html", {}}}};
  auto back = read_type_ref(to_template_value(ref));
  ASSERT_TRUE(back);
  EXPECT_EQ(quillstone::api::json_of(*back).dump(), quillstone::api::json_of(ref).dump());
}

} // namespace
