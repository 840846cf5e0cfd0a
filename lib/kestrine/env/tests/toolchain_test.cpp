/*
 * Checks the tables that describe compiler versions and platforms: registry paths, version
 * numbers, names, and which version supports which platform. The expectations are written out in
 * full and tied to the enum sizes at compile time, so adding a version or a platform stops the
 * build until its row is added here.
 */
#include "kestrine/env/toolchain.h"

#include <gtest/gtest.h>

#include "kestrine/env/installation.h"

namespace kestrine::env {
namespace {

using V = CompilerVersion;
using P = Platform;

TEST(Toolchain, RegistryKeyPathOfEveryVersion) {
  const char *expected[] = {
      "Software\\Borland\\Delphi\\7.0",   "Software\\Borland\\BDS\\3.0",
      "Software\\Borland\\BDS\\4.0",      "Software\\Borland\\BDS\\5.0",
      "Software\\CodeGear\\BDS\\6.0",     "Software\\CodeGear\\BDS\\7.0",
      "Software\\Embarcadero\\BDS\\8.0",  "Software\\Embarcadero\\BDS\\9.0",
      "Software\\Embarcadero\\BDS\\10.0", "Software\\Embarcadero\\BDS\\11.0",
      "Software\\Embarcadero\\BDS\\12.0", "Software\\Embarcadero\\BDS\\14.0",
      "Software\\Embarcadero\\BDS\\15.0", "Software\\Embarcadero\\BDS\\16.0",
      "Software\\Embarcadero\\BDS\\17.0", "Software\\Embarcadero\\BDS\\18.0",
      "Software\\Embarcadero\\BDS\\19.0", "Software\\Embarcadero\\BDS\\20.0",
      "Software\\Embarcadero\\BDS\\21.0", "Software\\Embarcadero\\BDS\\22.0",
      "Software\\Embarcadero\\BDS\\23.0", "Software\\Embarcadero\\BDS\\37.0",
  };
  static_assert(std::size(expected) == kCompilerVersionCount);
  // The index is cast to the enum, so the rows above must stand in the order of the enumerators.
  for (size_t i = 0; i < kCompilerVersionCount; ++i)
    EXPECT_EQ(registry_key_path(static_cast<V>(i), std::nullopt), expected[i]) << i;
  // A given name replaces only the component before the version number, "Delphi" or "BDS"; the
  // vendor still follows from the version.
  EXPECT_EQ(registry_key_path(V::Delphi7, "BDS"), "Software\\Borland\\BDS\\7.0");
  EXPECT_EQ(registry_key_path(V::Delphi2010, "MyStudio"), "Software\\CodeGear\\MyStudio\\7.0");
}

TEST(Toolchain, VersionNumbersAndNames) {
  EXPECT_EQ(bds_version(V::Delphi7), std::nullopt);
  EXPECT_EQ(bds_version(V::DelphiXE5), 12);
  EXPECT_EQ(bds_version(V::DelphiXE6), 14); // there is no 13
  EXPECT_EQ(bds_version(V::Delphi13), 37);
  EXPECT_EQ(display_name(V::Delphi101), "Delphi 10.1");
  // Exact comparison works because 18.5 has an exact binary form.
  EXPECT_EQ(info(V::Delphi2007).number, 18.5);
  // Lookup ignores case but expects the enumerator's spelling, so the display form with a blank is
  // not found.
  EXPECT_EQ(compiler_version_from_name("delphi12"), V::Delphi12);
  EXPECT_EQ(compiler_version_from_name("Delphi 12"), std::nullopt);
  EXPECT_EQ(platform_from_name("WIN64"), P::Win64);
  EXPECT_EQ(name(P::iOSSimulatorArm64), "iOSSimulatorArm64");
}

// Both ends of a range are inclusive, and an empty last means that support has not ended.
TEST(Toolchain, PlatformAvailability) {
  struct Case {
    P platform;
    V first;
    std::optional<V> last;
  } cases[] = {
      {P::Win32, V::Delphi7, std::nullopt},
      {P::Win64, V::DelphiXE2, std::nullopt},
      {P::Win64x, V::Delphi12, std::nullopt},
      {P::OSX32, V::DelphiXE2, V::Delphi103},
      {P::OSX64, V::Delphi103, std::nullopt},
      {P::OSXArm64, V::Delphi11, std::nullopt},
      {P::iOSDevice32, V::DelphiXE3, V::Delphi103},
      {P::iOSDevice64, V::DelphiXE8, std::nullopt},
      {P::iOSSimulator32, V::DelphiXE3, V::Delphi103},
      {P::iOSSimulatorArm64, V::Delphi11, std::nullopt},
      {P::Android32, V::DelphiXE5, std::nullopt},
      {P::Android64, V::Delphi103, std::nullopt},
      {P::Linux64, V::Delphi102, std::nullopt},
  };
  static_assert(std::size(cases) == kPlatformCount);
  // Every platform is tried with every version, so a gap inside a range is noticed as well as a
  // wrong end. For OSX32, which ends with Delphi103, the next version must already say no.
  for (const auto &c : cases) {
    for (size_t i = 0; i < kCompilerVersionCount; ++i) {
      auto v = static_cast<V>(i);
      // Relies on the enumerators being declared from oldest to newest.
      bool expected = v >= c.first && (!c.last || v <= *c.last);
      EXPECT_EQ(available_in(v, c.platform), expected) << name(c.platform) << " in " << name(v);
    }
  }
}

} // namespace
} // namespace kestrine::env
