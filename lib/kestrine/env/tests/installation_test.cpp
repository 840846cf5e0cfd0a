/*
 * Checks how an IDE installation is located in the registry and what is read from its key. Opening
 * tries the current user first and then the local machine, where a path under Software is
 * redirected to WOW6432Node. The opened installation remembers the key path that was actually
 * used, and its readers work from there. Small cases build a registry in memory, while the tests
 * of values and of the scan share a fixture file.
 */
#include "kestrine/env/installation.h"

#include <gtest/gtest.h>

#include "kestrine/platform/memory_registry.h"
#include "kestrine/platform/reg_file.h"

namespace kestrine::env {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using V = CompilerVersion;
using P = Platform;

TEST(Installation, OpensUnderCurrentUserThenWow6432Node) {
  MemoryRegistry reg;
  reg.set_string(RegRoot::CurrentUser, "Software\\Embarcadero\\BDS\\23.0", "RootDir", "C:\\U\\");
  reg.set_string(RegRoot::LocalMachine, "Software\\WOW6432Node\\Embarcadero\\BDS\\23.0", "RootDir",
                 "C:\\M\\");
  reg.set_string(RegRoot::LocalMachine, "Software\\WOW6432Node\\Embarcadero\\BDS\\22.0", "RootDir",
                 "C:\\M22\\");
  reg.create_key(RegRoot::LocalMachine, "Vendor\\Tool");

  // Version 23.0 exists in both places, and the user's key wins. The leading backslash is dropped
  // from the stored path.
  auto user = Installation::open(reg, "\\Software\\Embarcadero\\BDS\\23.0", V::Delphi12);
  ASSERT_TRUE(user) << user.error().display();
  EXPECT_EQ(user->key_path, "Software\\Embarcadero\\BDS\\23.0");
  EXPECT_EQ(*user->root_dir(), "C:\\U\\");

  // Version 22.0 exists only for the machine, so key_path shows the redirected path and not the
  // one first asked for.
  auto machine = reg::open_installation_key(reg, V::Delphi11, std::nullopt);
  ASSERT_TRUE(machine) << machine.error().display();
  EXPECT_EQ(machine->key_path, "Software\\WOW6432Node\\Embarcadero\\BDS\\22.0");
  EXPECT_EQ(*machine->root_dir(), "C:\\M22\\");
  EXPECT_EQ(machine->version, V::Delphi11);

  auto plain = Installation::open(reg, "Vendor\\Tool", V::Delphi11); // no "Software" to rewrite
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->key_path, "Vendor\\Tool");

  // The given name takes the place of "BDS" in the path. When both places fail, the error
  // describes the second attempt.
  auto missing = reg::open_installation_key(reg, V::Delphi10, "Studio");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "cannot open registry key HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Embarcadero\\"
            "Studio\\17.0: The system cannot find the file specified. (os error 2)");
  EXPECT_FALSE(reg::open_installation_key(platform::process_registry(), V::Delphi12, std::nullopt));
}

TEST(Installation, LibraryKeyPaths) {
  MemoryRegistry reg;
  reg.create_key(RegRoot::CurrentUser, "K");
  // An empty key is enough, because the library path is worked out from the version and platform
  // alone.
  auto at = [&](V v) { return *Installation::open(reg, "K", v); };
  struct Case {
    V version;
    P platform;
    const char *path_or_error;
  } cases[] = {
      {V::Delphi2010, P::Win32, "Library"},
      {V::Delphi7, P::Win32, "Library"},
      {V::DelphiXE2, P::Win32, "Library\\Win32"},
      {V::DelphiXE7, P::iOSDevice32, "Library\\iOSDevice"},
      {V::DelphiXE8, P::iOSDevice32, "Library\\iOSDevice32"},
      {V::DelphiXE3, P::iOSSimulator32, "Library\\iOSSimulator"},
      {V::Delphi103, P::iOSSimulator32, "Library\\iOSSimulator"},
      {V::Delphi12, P::iOSSimulatorArm64, "Library\\iOSSimARM64"},
      {V::Delphi102, P::Linux64, "Library\\Linux64"},
      {V::Delphi2010, P::Win64, "Platform Win64 not supported by Delphi2010"},
      {V::Delphi104, P::OSX32, "Platform OSX32 not supported by Delphi104"},
      {V::Delphi101, P::Linux64, "Platform Linux64 not supported by Delphi101"},
      {V::Delphi11, P::Win64x, "Platform Win64x not supported by Delphi11"},
  };
  // Versions before XE2 have a single Library key without a platform level. The subkey is not
  // always the platform's name: iOSDevice32 lives under "iOSDevice" in XE7 but under "iOSDevice32"
  // in XE8. An unsupported pair must give an error and not a path.
  for (const auto &c : cases) {
    auto path = at(c.version).library_key_path(c.platform);
    EXPECT_EQ(path ? *path : path.error().display(), c.path_or_error)
        << name(c.version) << " " << name(c.platform);
  }
}

TEST(Installation, ValuesOfTheKey) {
  auto reg = platform::load_reg_file("tests/fixtures/installations.reg");
  ASSERT_TRUE(reg) << reg.error().display_chain();
  auto ide = *reg::open_installation_key(*reg, V::Delphi12, std::nullopt);
  EXPECT_EQ(*ide.app_x64(), "tests\\fixtures\\studio\\bin64\\bds.exe");
  // The key opens without RootDir; the lack shows only when the value is asked for.
  auto no_root = reg::open_installation_key(*reg, V::Delphi11, std::nullopt)->root_dir();
  ASSERT_FALSE(no_root);
  EXPECT_NE(no_root.error().display().find("\"RootDir\""), std::string::npos);
  auto vars = ide.environment_variables();
  ASSERT_TRUE(vars);
  // Values come back unexpanded and in stored order. Both matter to the caller that expands them,
  // since Later refers to Derived and Derived to Override.
  EXPECT_EQ(*vars, (std::vector<std::pair<std::string, std::string>>{
                       {"Override", "registry"},
                       {"Derived", "$(override)\\y;$(Missing)"},
                       {"Later", "$(Derived)"}}));
}

TEST(Installation, ScanFindsRegisteredIdesNewestFirst) {
  auto reg = platform::load_reg_file("tests/fixtures/installations.reg");
  ASSERT_TRUE(reg) << reg.error().display_chain();
  // Not found: ELaunch, 13.0/24.0/7.0 under Embarcadero, 8.0 under CodeGear, an App that
  // does not exist, a key without App, and anything under HKEY_LOCAL_MACHINE.
  std::vector<ScannedInstallation> expected = {
      {std::nullopt, V::Delphi12},  {std::nullopt, V::Delphi11},  {"Studio Alpha", V::Delphi11},
      {"Studio Zeta", V::Delphi11}, {"studio beta", V::Delphi11}, {std::nullopt, V::Delphi2010},
      {std::nullopt, V::Delphi7},
  };
  // Within one version the default key, shown as nullopt, comes first, and the named ones follow
  // in byte order: 'S' (83) sorts before 's' (115), so "Studio Zeta" precedes "studio beta".
  EXPECT_EQ(reg::scan_installations(*reg), expected);
  // Needs a process registry in which no IDE is registered.
  EXPECT_TRUE(reg::scan_installations(platform::process_registry()).empty());
}

} // namespace
} // namespace kestrine::env
