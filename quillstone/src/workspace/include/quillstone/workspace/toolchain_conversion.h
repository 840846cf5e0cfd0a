// From the project file's numbering of releases and platforms to the toolchain's.
//
//   to_compiler_version(ProjectCompilerVersion::Delphi8)     -> CompilerVersion::Delphi7 (0)
//   to_compiler_version(ProjectCompilerVersion::Delphi2005)  -> CompilerVersion::Delphi2005 (1)
//   to_platform(TargetPlatform::Win64x)                      -> Platform::Win64x (2)
//
// Both are total: every value of the project file has an image.
#pragma once

#include "kestrine/env/toolchain.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::workspace {

/// Releases before the oldest the toolchain knows (Delphi1 to Delphi8) become the oldest.
kestrine::env::CompilerVersion to_compiler_version(manifest::ProjectCompilerVersion version);

/// The platform of the same name.
kestrine::env::Platform to_platform(manifest::TargetPlatform platform);

} // namespace quillstone::workspace
