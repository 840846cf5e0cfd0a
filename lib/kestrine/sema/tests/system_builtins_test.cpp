/*
 * Checks the table of compiler-declared System symbols that is built for a given compiler version
 * and platform. The tests build a table, look symbols up by name and types up by their kBuiltin
 * slot, and compare the type numbers. Equal numbers mean one type under two names, and different
 * numbers mean distinct types even where the layout agrees. A type number is read back through the
 * table it came from.
 */
#include "kestrine/sema/system_builtins.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

using V = CompilerVersion;
using P = TargetPlatform;

// A missing name gives 0, which cannot pass for a real type because the first test checks that no
// slot holds 0.
Ty ty_of(const SystemBuiltins &b, std::string_view name) {
  const BuiltinSym *s = b.find(name);
  return s ? s->ty : 0;
}

TEST(SystemBuiltins, TwoVersionsOnA32And64BitPlatform) {
  // (version, platform) -> facts that differ among them.
  struct Case {
    V version;
    P platform;
    uint8_t native_repr;   // NativeInt's representation
    // With Delphi 11 NativeInt is a type of its own, and with Delphi 12 it shares its number with
    // Integer on Win32 and with Int64 on Win64.
    bool native_is_alias;  // NativeInt is Int64 or Integer itself
    uint8_t extended_kind; // 2 Extended, 1 a Double
  } cases[] = {
      {V::Delphi11, P::Win32, 2, false, 2},
      {V::Delphi11, P::Win64, 3, false, 1},
      {V::Delphi12, P::Win32, 2, true, 2},
      {V::Delphi12, P::Win64, 3, true, 1},
  };
  for (const Case &c : cases) {
    SystemBuiltins b = declare_system_builtins(c.version, c.platform);
    SCOPED_TRACE(std::string(env::name(c.version)) + " " + std::string(env::name(c.platform)));
    const BuiltinTypes &t = b.builtin_types;
    EXPECT_EQ(t[kBuiltinNativeInt], ty_of(b, "NativeInt"));
    EXPECT_EQ(b.type(t[kBuiltinNativeInt]).ord_repr, c.native_repr);
    // One expression serves both platforms; the representation checked above tells which of the
    // two integer types is meant.
    bool alias =
        t[kBuiltinNativeInt] == t[kBuiltinInt64] || t[kBuiltinNativeInt] == t[kBuiltinInteger];
    EXPECT_EQ(alias, c.native_is_alias);
    EXPECT_EQ(b.type(t[kBuiltinExtended]).float_kind, c.extended_kind);
    // On Win64 Extended is the very same type as Double, not a second type of the same size.
    EXPECT_EQ(t[kBuiltinExtended] == t[kBuiltinDouble], c.extended_kind == 1);
    // The same on all four.
    EXPECT_EQ(t[kBuiltinReal], t[kBuiltinDouble]);
    EXPECT_EQ(t[kBuiltinLongInt], t[kBuiltinInteger]);
    EXPECT_EQ(t[kBuiltinString], ty_of(b, "string"));
    EXPECT_EQ(b.type(t[kBuiltinString]).string_kind, 3);
    EXPECT_EQ(t[kBuiltinPChar], t[kBuiltinPWideChar]);
    EXPECT_EQ(t[kBuiltinWideChar], t[kBuiltinChar]);
    EXPECT_EQ(b.type(t[kBuiltinPointer]).element, t[kBuiltinUntyped]);
    EXPECT_EQ(b.type(t[kBuiltinFile]).element, t[kBuiltinUntyped]);
    EXPECT_EQ(t[kBuiltinTextFile], t[kBuiltinText]);
    EXPECT_NE(t[kBuiltinVariant], t[kBuiltinOleVariant]);
    // The upper bound 18446744073709551615 has all 64 bits set, which reads as -1 when taken as a
    // signed number.
    EXPECT_EQ(b.type(t[kBuiltinUInt64]).high, -1);
    EXPECT_EQ(b.find("CompilerVersion")->value->as_extended(), env::info(c.version).number);
    EXPECT_EQ(b.find("CompilerVersion")->ty, t[kBuiltinExtended]);
    EXPECT_EQ(b.find("MaxInt")->value->debug(), ConstValue::integer(2147483647).debug());
    // Overloads are separate symbols under one name: find_all returns them together, while find
    // returns one, so their order of declaration matters to the next check.
    EXPECT_EQ(b.find_all("Abs").size(), 3u);
    EXPECT_EQ(b.type(b.find("Abs")->ty).element, t[kBuiltinDouble]); // the last one is found
    EXPECT_FALSE(b.find("Assert")->is_function);
    EXPECT_TRUE(b.find("IsManagedType"));
    EXPECT_FALSE(b.find("NameOf"));
    for (const BuiltinSym &s : b.syms)
      EXPECT_EQ(s.flags, 0x81);
    // Slots for types that a version lacks are filled too, with the kBuiltinAbsent type, as
    // UnicodeString shows for Delphi 2007 below.
    for (Ty ty : t)
      EXPECT_NE(ty, 0u);
  }
}

TEST(SystemBuiltins, UnicodeStartsWith2009) {
  SystemBuiltins old = declare_system_builtins(V::Delphi2007, P::Win32);
  const BuiltinTypes &o = old.builtin_types;
  // Char is the Ansi character up to Delphi 2007 and the wide one from 2009, and the string and
  // PChar slots move along with it.
  EXPECT_EQ(old.type(o[kBuiltinChar]).ordinal_kind, 1);
  EXPECT_EQ(o[kBuiltinAnsiChar], o[kBuiltinChar]);
  EXPECT_EQ(o[kBuiltinAnsiString], o[kBuiltinString]);
  EXPECT_EQ(o[kBuiltinUnicodeString], o[kBuiltinAbsent]);
  EXPECT_EQ(o[kBuiltinPChar], o[kBuiltinPAnsiChar]);
  SystemBuiltins now = declare_system_builtins(V::Delphi2009, P::Win32);
  const BuiltinTypes &n = now.builtin_types;
  EXPECT_EQ(now.type(n[kBuiltinChar]).ordinal_kind, 2);
  EXPECT_EQ(n[kBuiltinUnicodeString], n[kBuiltinString]);
  EXPECT_NE(n[kBuiltinAnsiString], n[kBuiltinString]);
}

TEST(SystemBuiltins, LongIntFollowsLp64From29) {
  struct Case {
    V version;
    P platform;
    // The second row changes just the platform and the third just the version, so together they
    // show that LongInt needs both Linux64 and XE8 to become 64 bits wide.
    bool int64;
  } cases[] = {
      {V::DelphiXE8, P::Linux64, true},
      {V::DelphiXE8, P::Win64, false},
      {V::DelphiXE7, P::Linux64, false},
  };
  for (const Case &c : cases) {
    SystemBuiltins b = declare_system_builtins(c.version, c.platform);
    const BuiltinTypes &t = b.builtin_types;
    EXPECT_EQ(t[kBuiltinLongInt] == t[kBuiltinInt64], c.int64);
    // The constant has to follow the type: 9223372036854775807 where LongInt is Int64, otherwise
    // 2147483647.
    EXPECT_EQ(types::integral_value(*b.find("MaxLongInt")->value), c.int64 ? INT64_MAX : INT32_MAX);
  }
}

TEST(SystemBuiltins, ArcRenamesTheAnsiTypes) {
  SystemBuiltins b = declare_system_builtins(V::Delphi103, P::Android32);
  for (const char *name :
       {"_AnsiChar", "_ShortString", "_OpenString", "_AnsiString", "_WideString", "_PAnsiChar"})
    EXPECT_TRUE(b.find(name)) << name;
  for (const char *name :
       {"AnsiChar", "ShortString", "OpenString", "AnsiString", "WideString", "PAnsiChar"})
    EXPECT_FALSE(b.find(name)) << name;
  // The slot still leads to the type under its new name, so code that goes through the slot does
  // not depend on the spelling.
  EXPECT_EQ(b.builtin_types[kBuiltinAnsiChar], ty_of(b, "_AnsiChar"));
}

TEST(SystemBuiltins, VersionGatedRoutines) {
  EXPECT_FALSE(declare_system_builtins(V::DelphiXE6, P::Win32).find("IsConstValue"));
  EXPECT_TRUE(declare_system_builtins(V::DelphiXE7, P::Win32).find("GetTypeKind"));
  EXPECT_TRUE(declare_system_builtins(V::Delphi13, P::Win32).find("NameOf"));
  // The name is compared without regard to case but as a whole, so a unit that merely begins with
  // System does not count.
  EXPECT_TRUE(is_system_unit_name("SYSTEM"));
  EXPECT_FALSE(is_system_unit_name("System.SysUtils"));
}

} // namespace
} // namespace kestrine
