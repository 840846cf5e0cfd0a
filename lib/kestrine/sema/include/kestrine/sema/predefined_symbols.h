// The conditional symbols the Delphi compiler predefines for a version and platform.
//
// A unit's set of defined symbols starts with these, so that {$IFDEF} takes the same
// branches as in a build with that compiler:
//
//   predefined_symbols(Delphi7, Win32)  -> DCC VER150 CONDITIONALEXPRESSIONS MSWINDOWS
//                                          WIN32 CPU386 ASSEMBLER
//   predefined_symbols(Delphi104, OSX32) -> {}   (no such platform: not even DCC)
#pragma once

#include <string_view>
#include <vector>

#include "kestrine/env/toolchain.h"

namespace kestrine {

using env::CompilerVersion;
using TargetPlatform = env::Platform;

/// The symbols in the compiler's order (static texts); empty when the platform does
/// not exist in that version.
std::vector<std::string_view> predefined_symbols(CompilerVersion version, TargetPlatform platform);

/// Whether the platform uses automatic reference counting in that version.
bool has_autorefcount(CompilerVersion version, TargetPlatform platform);

/// Platforms with 64-bit pointers.
bool is_64bit(TargetPlatform platform);

} // namespace kestrine
