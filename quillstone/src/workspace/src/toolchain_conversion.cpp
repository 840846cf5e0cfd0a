#include "quillstone/workspace/toolchain_conversion.h"

#include <array>

namespace quillstone::workspace {
namespace {

using kestrine::env::CompilerVersion;
using kestrine::env::Platform;
using manifest::ProjectCompilerVersion;

// Delphi1 .. Delphi8 have no toolchain of their own; from Delphi2005 on the numbers are
// those of the project file shifted by the seven missing releases.
constexpr unsigned kFirstKnownRelease = static_cast<unsigned>(ProjectCompilerVersion::Delphi2005);

static_assert(manifest::kProjectCompilerVersionCount - kFirstKnownRelease + 1 ==
              kestrine::env::kCompilerVersionCount);

// Indexed by `TargetPlatform`.
constexpr std::array<Platform, manifest::kTargetPlatformCount> kPlatforms = {
    Platform::Win32,     Platform::Win64,       Platform::OSX32,       Platform::OSX64,
    Platform::OSXArm64,  Platform::iOSDevice32, Platform::iOSDevice64, Platform::iOSSimulator32,
    Platform::Android32, Platform::Android64,   Platform::Linux64,     Platform::iOSSimulatorArm64,
    Platform::Win64x,
};

} // namespace

CompilerVersion to_compiler_version(ProjectCompilerVersion version) {
  unsigned n = static_cast<unsigned>(version);
  return static_cast<CompilerVersion>(n < kFirstKnownRelease ? 0 : n - kFirstKnownRelease + 1);
}

Platform to_platform(manifest::TargetPlatform platform) {
  return kPlatforms[static_cast<size_t>(platform)];
}

} // namespace quillstone::workspace
