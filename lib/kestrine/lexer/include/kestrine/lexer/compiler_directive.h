// Compiler directive names and single-letter switches.
//
// `CompilerDirectiveId` numbers the 111 directives (listed once, in
// `compiler_directives.def`); 116 spellings name them, the short ones being aliases.
// Which table applies to a one-letter name is decided by what follows it:
//
//   lookup_compiler_directive("IFDEF") == CompilerDirectiveId::IfDef
//   lookup_compiler_directive("R")     == CompilerDirectiveId::Resource     // {$R file}
//   switch_directive('r')              == CompilerDirectiveId::RangeChecks  // {$R+}
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrine {

enum class CompilerDirectiveId : uint8_t {
#define COMPILER_DIRECTIVE(Name) Name,
#include "kestrine/lexer/compiler_directives.def"
  None, ///< no directive (111)
};
static_assert(static_cast<uint8_t>(CompilerDirectiveId::None) == 111);

/// Number of spellings in the name table (ids plus aliases).
inline constexpr size_t kCompilerDirectiveSpellings = 116;

/// The directive a name spells, ignoring ASCII case; `None` when it names none.
CompilerDirectiveId lookup_compiler_directive(std::string_view name);

/// The directive a switch letter (either case) sets; `None` for F, K, N and non-letters.
CompilerDirectiveId switch_directive(uint8_t letter);

/// The directive's long spelling ("IfDef", "Native_Cpp_Interfaces"); "None" for `None`.
std::string_view compiler_directive_name(CompilerDirectiveId id);

/// What a file-name argument of a directive names.
enum class FileKind : uint8_t { Include = 0, Resource = 1, Object = 2 };

/// Extension added to a directive's file name that has none: "pas", "res" or "obj".
std::string_view default_extension(FileKind kind);

} // namespace kestrine
