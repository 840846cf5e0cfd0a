// The toolchain scan over a `.reg` fixture of installations.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kestrine/platform/reg_file.h"
#include "kestrine/server/workspace/toolchain_scan.h"

using namespace kestrine;
using namespace kestrine::server;
using namespace kestrine::server::workspace;

namespace {

// Made absolute from the working directory at program start, so the tests must be run from the
// folder that holds tests/fixtures. Normalizing works on the text alone and removes dot segments
// that would otherwise break the comparison of paths.
const std::string kRoot =
    std::filesystem::absolute("tests/fixtures/toolchains").lexically_normal().string();

// The fixture with its placeholder replaced by the fixture folder's absolute path.
platform::MemoryRegistry fixture_registry() {
  // Opened as binary so that the .reg text reaches the parser byte for byte, line ends included.
  std::ifstream in("tests/fixtures/toolchains/toolchains.reg", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Searches from the start again after each replacement, until no marker is left; 6 is the length
  // of "@ROOT@". The loop ends because the path put in does not contain the marker itself.
  for (size_t at; (at = text.find("@ROOT@")) != std::string::npos;)
    text.replace(at, 6, kRoot);
  platform::MemoryRegistry registry;
  auto applied = platform::apply_reg_file(text, registry);
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The streamed
  // error() is evaluated only when the check fails, so it is not called on a success.
  EXPECT_TRUE(applied.has_value()) << applied.error().display();
  return registry;
}

std::string uri(const std::optional<whatwg_url::Url> &u) { return u ? u->href() : "(none)"; }

TEST(ToolchainScan, ListsEachInstallationAndArchitecture) {
  auto registry = fixture_registry();
  auto found = scan_toolchains(registry);
  std::string root = "file://" + kRoot;
  // The order is part of the expectation, since the entries are compared by index: newer versions
  // first, x86 before x64, and the custom registry key after the default one of its version. The
  // key goes into the id in lower case with its blank kept, but into the label and reg_key as
  // written. Delphi 10.4 is listed although it has neither a root directory nor a script.
  struct Expected {
    const char *id;
    const char *label;
    const char *version;
    protocol::ToolchainArch arch;
    std::optional<std::string> reg_key;
    std::string app, root_dir, rsvars;
  } expected[] = {
      {"delphi-12-x86", "Delphi 12", "12", protocol::ToolchainArch::X86, std::nullopt,
       root + "/studio23/bin/bds.exe", root + "/studio23/", root + "/studio23/bin/rsvars.bat"},
      {"delphi-12-x64", "Delphi 12 (x64)", "12", protocol::ToolchainArch::X64, std::nullopt,
       root + "/studio23/bin64/bds.exe", root + "/studio23/",
       root + "/studio23/bin64/rsvars64.bat"},
      {"delphi-12-x86-studio alpha", "Delphi 12 - Studio Alpha", "12", protocol::ToolchainArch::X86,
       "Studio Alpha", root + "/studio23/bin/bds.exe", root + "/studio23",
       root + "/studio23/bin/rsvars.bat"},
      {"delphi-11-x86", "Delphi 11", "11", protocol::ToolchainArch::X86, std::nullopt,
       root + "/studio22/bin/bds.exe", root + "/studio22/", root + "/studio22/bin/rsvars.bat"},
      {"delphi-10.4-x86", "Delphi 10.4", "10.4", protocol::ToolchainArch::X86, std::nullopt,
       root + "/studio21/bin/bds.exe", "(none)", "(none)"},
  };
  // Has to be fatal, because the loop uses the index of found for expected as well.
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    const auto &t = found[i];
    const auto &e = expected[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(t.id, e.id);
    EXPECT_EQ(t.label, e.label);
    EXPECT_EQ(t.kind, protocol::ToolchainKind::Delphi);
    EXPECT_EQ(t.version, e.version);
    EXPECT_EQ(t.arch, e.arch);
    EXPECT_EQ(t.reg_key, e.reg_key);
    // URIs percent-encode the blank of "Studio Alpha" nowhere: only folders of the fixture appear.
    EXPECT_EQ(uri(t.app), whatwg_url::Url::from_file_path(e.app.substr(7))->href());
    EXPECT_EQ(uri(t.root_dir), e.root_dir == "(none)"
                                   ? e.root_dir
                                   : whatwg_url::Url::from_file_path(e.root_dir.substr(7))->href());
    EXPECT_EQ(uri(t.rsvars), e.rsvars == "(none)"
                                 ? e.rsvars
                                 : whatwg_url::Url::from_file_path(e.rsvars.substr(7))->href());
  }
}

TEST(ToolchainScan, AnEmptyRegistryAndTheVariantsByVersion) {
  EXPECT_TRUE(scan_toolchains(platform::process_registry()).empty());
  using V = env::CompilerVersion;
  using A = protocol::ToolchainArch;
  // Variants follow from the version alone: none up to Delphi 2006, x86 from 2007 on, and x64 as
  // well from 12 on.
  struct Case {
    V version;
    std::vector<A> archs;
  } cases[] = {{V::Delphi7, {}},
               {V::Delphi2006, {}},
               {V::Delphi2007, {A::X86}},
               {V::Delphi11, {A::X86}},
               {V::Delphi12, {A::X86, A::X64}},
               {V::Delphi13, {A::X86, A::X64}}};
  for (const auto &c : cases) {
    auto variants = installation_variants({std::string("Custom"), c.version});
    std::vector<A> archs;
    for (const auto &v : variants) {
      archs.push_back(v.arch);
      // The registry key of the installation is handed on to each of its variants.
      EXPECT_EQ(v.reg_key, "Custom");
    }
    EXPECT_EQ(archs, c.archs) << env::name(c.version);
  }
  // arm64 has no environment script, so no toolchain.
  auto registry = fixture_registry();
  EXPECT_FALSE(
      toolchain_from_installation(registry, V::Delphi12, A::Arm64, std::nullopt).has_value());
  // x86 is a variant of Delphi 13, but the fixture lists no such installation, so there is nothing
  // to build the toolchain from.
  EXPECT_FALSE(
      toolchain_from_installation(registry, V::Delphi13, A::X86, std::nullopt).has_value());
}

} // namespace
