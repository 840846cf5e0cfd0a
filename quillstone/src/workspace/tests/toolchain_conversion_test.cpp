/*
 * Checks the two conversions from manifest enums to the environment enums by walking each manifest
 * enum up to its count constant, comparing numbers and, where releases map one to one, names.
 */
#include "quillstone/workspace/toolchain_conversion.h"

#include <gtest/gtest.h>

namespace quillstone::workspace {
namespace {

using kestrine::env::CompilerVersion;
using kestrine::env::Platform;
using manifest::ProjectCompilerVersion;
using manifest::TargetPlatform;

TEST(ToolchainConversion, CompilerVersions) {
  for (unsigned n = 0; n <= 7; ++n)
    EXPECT_EQ(to_compiler_version(static_cast<ProjectCompilerVersion>(n)), CompilerVersion::Delphi7)
        << n;
  // From Delphi2005 on, every release maps onto the release of the same name.
  for (unsigned n = 8; n < manifest::kProjectCompilerVersionCount; ++n) {
    auto version = static_cast<ProjectCompilerVersion>(n);
    // Manifest values 0 to 7 collapse into Delphi7, so later ones shift down by seven: 8 becomes
    // 1, 9 becomes 2.
    EXPECT_EQ(static_cast<unsigned>(to_compiler_version(version)), n - 7) << n;
    EXPECT_EQ(kestrine::env::name(to_compiler_version(version)), manifest::name(version)) << n;
  }
  EXPECT_EQ(to_compiler_version(ProjectCompilerVersion::Delphi2009), CompilerVersion::Delphi2009);
  EXPECT_EQ(to_compiler_version(ProjectCompilerVersion::Delphi13), CompilerVersion::Delphi13);
}

TEST(ToolchainConversion, PlatformsByName) {
  // Indexed by manifest value and holding the environment's number. The two orders differ: 2 maps
  // to 3, while the last entry, 12, maps to 2.
  const unsigned expected[] = {0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 2};
  for (unsigned n = 0; n < manifest::kTargetPlatformCount; ++n) {
    auto platform = static_cast<TargetPlatform>(n);
    EXPECT_EQ(static_cast<unsigned>(to_platform(platform)), expected[n]) << n;
    EXPECT_EQ(kestrine::env::name(to_platform(platform)), manifest::name(platform)) << n;
  }
}

} // namespace
} // namespace quillstone::workspace
