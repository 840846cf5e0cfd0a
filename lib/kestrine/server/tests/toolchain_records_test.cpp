// The toolchain and initialization records: each reader's edge cases with their exact
// texts as one table, and the members the toolchain writer puts out.
#include <functional>

#include <gtest/gtest.h>

#include "kestrine/server/protocol/initialization_records.h"
#include "kestrine/server/protocol/toolchain_records.h"

using namespace kestrine::server;
using namespace kestrine::server::protocol;

namespace {

using Reader = std::function<std::string(const json &)>;

// The readers return different result types, so each is wrapped into one function type that lets a
// single table hold them all. An empty string stands for success and the value read is dropped;
// what the values hold is checked in the next test. The reader is captured by copy, so the wrapper
// does not depend on the argument's life.
template <class Read> Reader reader(Read read) {
  return [read](const json &v) {
    auto r = read(v);
    return r ? std::string() : r.error();
  };
}

// An object is read by member name, and unknown members such as compilerVersion are passed over.
// An array is read by position and must have the full length: 2 for the options, 4 for
// ToolchainOptions, 9 for Toolchain, 1 for the change params. Null stands for an absent optional
// member, as with arch or label, but is an error for the required toolchain of the change params.
TEST(ToolchainRecordReaders, FailureTexts) {
  Reader options = reader(read_initialization_options);
  Reader toolchain_options = reader(read_toolchain_options);
  Reader kind = reader(read_toolchain_kind);
  Reader arch = reader(read_toolchain_arch);
  Reader toolchain = reader(read_toolchain);
  Reader change = reader(read_did_change_toolchain_params);
  // Points to the wrappers above, which therefore have to outlive the table. A kind may be a
  // string or a map with a single key and a null value, so {"fpc":null} reads, while an empty map
  // and one with two keys fail alike. When several required members are missing, the first one is
  // named: {"toolchain":{}} reports kind, not version.
  struct Case {
    Reader *read;
    const char *json;
    const char *error; // "" when the value reads
  } cases[] = {
      {&options,
       R"({"toolchain":{"kind":"delphi","version":"12","arch":"x64","regKey":"BDS"},"envVars":{"PATH":"/b"},
                    "compilerVersion":36,"baseRegKey":"Software\\Embarcadero"})",
       ""},
      {&options, R"({"toolchain":null})", ""},
      {&options, "{}", ""},
      {&options, R"({"toolchain":{"version":"12"}})", "missing field `kind`"},
      {&options, R"({"toolchain":{}})", "missing field `kind`"},
      {&options, R"({"envVars":{"PATH":5}})", "invalid type: integer `5`, expected a string"},
      {&options, R"({"envVars":[]})", ""}, // an empty table as Neovim sends it
      {&options, R"({"envVars":["PATH=/b"]})", "invalid type: sequence, expected a map"},
      {&options, "5", "invalid type: integer `5`, expected struct InitializationOptions"},
      {&options, "[null]",
       "invalid length 1, expected struct InitializationOptions with 2 elements"},
      {&options, "[null,null,null]", "invalid length 3, expected fewer elements in array"},
      {&toolchain_options, R"({"kind":"delphi"})", "missing field `version`"},
      {&toolchain_options, R"({"kind":"delphi","version":12})",
       "invalid type: integer `12`, expected a string"},
      {&toolchain_options, R"({"kind":"delphi","version":"12","arch":null})", ""},
      {&toolchain_options, R"({"kind":"delphi","version":"12","arch":"ARM64"})",
       "unknown variant `ARM64`, expected one of `x86`, `x64`, `arm64`"},
      {&toolchain_options, R"(["delphi"])",
       "invalid length 1, expected struct ToolchainOptions with 4 elements"},
      {&toolchain_options, "true",
       "invalid type: boolean `true`, expected struct ToolchainOptions"},
      {&kind, R"("Delphi")", "unknown variant `Delphi`, expected `delphi` or `fpc`"},
      {&kind, R"({"fpc":null})", ""},
      {&kind, R"({"fpc":1})", "invalid type: integer `1`, expected unit"},
      {&kind, "{}", "invalid value: map, expected map with a single key"},
      {&kind, R"({"fpc":null,"delphi":null})",
       "invalid value: map, expected map with a single key"},
      {&kind, "1.5", "invalid type: floating point `1.5`, expected string or map"},
      {&arch, R"("arm64")", ""},
      {&arch, "[]", "invalid type: sequence, expected string or map"},
      {&toolchain, R"({"id":"t","kind":"delphi","version":"12"})", ""},
      {&toolchain, R"({"kind":"delphi"})", "missing field `id`"},
      {&toolchain, R"({"id":"t","version":"12"})", "missing field `kind`"},
      {&toolchain, R"({"id":"t","kind":"delphi"})", "missing field `version`"},
      {&toolchain, R"({"id":"t","kind":"delphi","version":"12","rootDir":"/opt/studio"})",
       "relative URL without a base: \"/opt/studio\""},
      {&toolchain, R"({"id":"t","kind":"delphi","version":"12","app":7})",
       "invalid type: integer `7`, expected a string representing an URL"},
      {&toolchain,
       R"({"id":"t","kind":"delphi","version":"12","label":null,"app":null,"rsvars":null})", ""},
      {&toolchain, R"(["t"])", "invalid length 1, expected struct Toolchain with 9 elements"},
      {&toolchain, R"("t")", "invalid type: string \"t\", expected struct Toolchain"},
      {&change, "{}", "missing field `toolchain`"},
      {&change, R"({"toolchain":null})", "invalid type: null, expected struct Toolchain"},
      {&change, R"([{"id":"t","kind":"fpc","version":"3.2"}])", ""},
      {&change, "[]", "invalid length 0, expected struct DidChangeToolchainParams with 1 element"},
      {&change, "null", "invalid type: null, expected struct DidChangeToolchainParams"},
  };
  // The failing JSON is printed with a mismatch, because many cases share one reader and the line
  // number is the same for all.
  for (const auto &c : cases)
    EXPECT_EQ((*c.read)(json::parse(c.json)), c.error) << c.json;
}

TEST(ToolchainRecordReaders, WhatTheOptionsHold) {
  // The kind comes in its map form here, and must give the same value as the string "fpc" would.
  auto o = read_initialization_options(json::parse(
      R"({"toolchain":{"kind":{"fpc":null},"version":"3","reg_key":"X"},"envVars":{}})"));
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->toolchain->kind, ToolchainKind::Fpc);
  // An unknown member is no error, so a misspelt name shows only as a value that stays unset.
  EXPECT_FALSE(o->toolchain->reg_key.has_value()); // "reg_key" is not the member's name
  ASSERT_TRUE(o->env_vars.has_value());            // an empty map, not none
  EXPECT_TRUE(o->env_vars->empty());
}

TEST(ToolchainRecordWriter, WritesOnlyItsSetMembersInOrder) {
  // Initialized by position, so the nine values follow the order of the fields. The second, the
  // label, has no value, and neither have the last five.
  Toolchain bare{"delphi-12-x86", std::nullopt, ToolchainKind::Delphi, "12", {}, {}, {}, {}, {}};
  // Unset members are left out, not written as null, and the rest keep the order of the struct.
  EXPECT_EQ(write(bare).dump(), R"({"id":"delphi-12-x86","kind":"delphi","version":"12"})");
  // A round trip: what the writer leaves out, the reader must accept as absent. The two values are
  // compared through their dumped text, which covers each member that is written.
  auto back = read_toolchain(write(bare));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(write(*back).dump(), write(bare).dump());

  // The order here is app, root directory, rsvars. The three have one type, so a swap would
  // compile and show only in the text below.
  Toolchain full{"delphi-12-x64-studio",
                 "Delphi 12 (x64) - Studio",
                 ToolchainKind::Delphi,
                 "12",
                 ToolchainArch::X64,
                 "Studio",
                 whatwg_url::Url::parse("file:///C:/S/bin64/bds.exe").value(),
                 whatwg_url::Url::parse("file:///C:/S/").value(),
                 whatwg_url::Url::parse("file:///C:/S/bin64/rsvars64.bat").value()};
  // The label stands between id and kind, where the bare toolchain had nothing, and the URLs are
  // written in their serialized form.
  EXPECT_EQ(
      write(full).dump(),
      R"({"id":"delphi-12-x64-studio","label":"Delphi 12 (x64) - Studio","kind":"delphi","version":"12","arch":"x64",)"
      R"("regKey":"Studio","app":"file:///C:/S/bin64/bds.exe","rootDir":"file:///C:/S/","rsvars":"file:///C:/S/bin64/rsvars64.bat"})");
  // The options are the part of a toolchain that a client sends at initialize: kind, version, arch
  // and regKey. The id, the label and the three URLs are dropped, and set optional members are
  // described as Some(...).
  ToolchainOptions o = toolchain_options(full);
  EXPECT_EQ(
      describe(o),
      R"(ToolchainOptions { kind: Delphi, version: "12", arch: Some(X64), reg_key: Some("Studio") })");
}

} // namespace
