/*
 * Keeps the on/off state of the compiler's switch directives in an array without gaps: one
 * function turns a directive id into its slot, reading, writing and the defaults all go through
 * it, and a snapshot copies the switches, alignment and minimum enumeration size out and back.
 */
#include "kestrine/sema/compiler_options.h"

namespace kestrine {

using Id = CompilerDirectiveId;

std::optional<size_t> switch_slot(CompilerDirectiveId id) {
  auto v = static_cast<uint8_t>(id);
  if (v < static_cast<uint8_t>(Id::Assertions) || v > static_cast<uint8_t>(Id::ZeroBasedStrings))
    return std::nullopt;
  size_t skipped = 0;
  for (Id unrecorded : {Id::HighEntropyVa, Id::LargeAddressAware, Id::NxCompat, Id::TsAware}) {
    if (id == unrecorded) return std::nullopt;
    if (v > static_cast<uint8_t>(unrecorded)) ++skipped;
  }
  // The unrecorded ids leave no hole: an id 10 past Assertions with two of them below it takes
  // slot 10 - 2 = 8.
  return v - static_cast<uint8_t>(Id::Assertions) - skipped;
}

CompilerOptions CompilerOptions::defaults() {
  CompilerOptions o;
  for (Id id : {Id::Assertions, Id::DebugInfo, Id::DefinitionInfo, Id::ExtendedSyntax,
                Id::Hints, Id::ImportedData, Id::IoChecks, Id::LocalSymbols, Id::LongStrings,
                Id::OpenStrings, Id::Optimization, Id::VarStringChecks, Id::Warnings})
    o.set_switch(id, true);
  return o;
}

uint8_t CompilerOptions::switch_state(CompilerDirectiveId id) const {
  auto slot = switch_slot(id);
  return slot ? switches[*slot] : 0;
}

void CompilerOptions::set_switch(CompilerDirectiveId id, bool on) {
  if (auto slot = switch_slot(id)) switches[*slot] = on ? 1 : 0;
}

OptionSnapshot OptionSnapshot::save(const CompilerOptions& options) {
  return {options.switches, options.align, options.min_enum_size};
}

void OptionSnapshot::restore(CompilerOptions& options) const {
  options.switches = switches;
  options.align = align;
  options.min_enum_size = min_enum_size;
}

} // namespace kestrine
