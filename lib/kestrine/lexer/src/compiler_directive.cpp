/*
 * Turns directive names and switch letters into ids, and ids back into names, using tables fixed
 * at compile time. The name map and the array of spellings expand the same .def list, so the two
 * directions agree. Lookups read constant data only, so no setup call is needed.
 */
#include "kestrine/lexer/compiler_directive.h"

#include "kestrine/lexer/ascii.h"
#include "kestrine/lexer/perfect_hash.h"

namespace kestrine {
namespace {

constexpr std::array kDirectiveEntries = {
#define COMPILER_DIRECTIVE(Name)                                                                   \
  PerfectHashEntry<CompilerDirectiveId>{#Name, CompilerDirectiveId::Name},
#define COMPILER_DIRECTIVE_ALIAS(Name, Spelling)                                                   \
  PerfectHashEntry<CompilerDirectiveId>{Spelling, CompilerDirectiveId::Name},
#include "kestrine/lexer/compiler_directives.def"
};
static_assert(kDirectiveEntries.size() == kCompilerDirectiveSpellings);

// Two spellings equal but for ASCII case hash alike under every seed, so a duplicate in the list
// leaves the map invalid and stops the build at the assertion below.
constexpr auto kDirectiveMap = build_perfect_hash_map<2048>(kDirectiveEntries);
static_assert(kDirectiveMap.valid(), "no perfect hash for the compiler directive table");
static_assert(finds_every_key(kDirectiveMap));

constexpr std::array<std::string_view, static_cast<size_t>(CompilerDirectiveId::None) + 1>
    kDirectiveNames = {
#define COMPILER_DIRECTIVE(Name) #Name,
#include "kestrine/lexer/compiler_directives.def"
        "None",
};

constexpr std::array<CompilerDirectiveId, 26> make_switch_table() {
  std::array<CompilerDirectiveId, 26> table{};
  // A value-initialised table would hold id 0, a real directive, for letters without a switch.
  table.fill(CompilerDirectiveId::None);
#define SWITCH_DIRECTIVE(Letter, Directive) table[(Letter) - 'A'] = CompilerDirectiveId::Directive;
#include "kestrine/lexer/switch_directives.def"
  return table;
}
constexpr auto kSwitchTable = make_switch_table();

} // namespace

CompilerDirectiveId lookup_compiler_directive(std::string_view name) {
  if (const auto *e = kDirectiveMap.find(name))
    return e->value;
  return CompilerDirectiveId::None;
}

CompilerDirectiveId switch_directive(uint8_t letter) {
  if (!is_ascii_letter(letter))
    return CompilerDirectiveId::None;
  // Both cases give one index: 'R' and 'r' become 0x72, and minus 0x61 that is 17.
  return kSwitchTable[(letter | 0x20) - 'a'];
}

std::string_view compiler_directive_name(CompilerDirectiveId id) {
  auto n = static_cast<size_t>(id);
  return n < kDirectiveNames.size() ? kDirectiveNames[n] : std::string_view("None");
}

std::string_view default_extension(FileKind kind) {
  switch (kind) {
  case FileKind::Include: return "pas";
  case FileKind::Resource: return "res";
  case FileKind::Object: return "obj";
  }
  return "pas";
}

} // namespace kestrine
