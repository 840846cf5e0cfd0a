/*
 * Keeps the compiler options of a unit in compact form, with the on/off switches in an array
 * indexed by slot. A directive id is mapped to its slot by arithmetic, and a table built on first
 * use links each slot to the package option of the same name. The constructor copies the package's
 * options through that table, after which switches are read and set by directive id. A snapshot
 * saves and restores the part of the options made up of switches, alignment and minimum enum size.
 */
#include "kestrine/sema/unit_options.h"

#include <string_view>

namespace kestrine {

using Id = CompilerDirectiveId;

std::optional<size_t> switch_slot(CompilerDirectiveId id) {
  auto v = static_cast<uint8_t>(id);
  if (v < static_cast<uint8_t>(Id::Assertions) || v > static_cast<uint8_t>(Id::ZeroBasedStrings))
    return std::nullopt;
  // Slots stay dense because each unrecorded id below this one is subtracted: an id 10 past
  // Assertions with two of them below it gets slot 8. This relies on all four lying between the
  // two end ids.
  size_t skipped = 0;
  for (Id unrecorded : {Id::HighEntropyVa, Id::LargeAddressAware, Id::NxCompat, Id::TsAware}) {
    if (id == unrecorded)
      return std::nullopt;
    if (v > static_cast<uint8_t>(unrecorded))
      ++skipped;
  }
  return v - static_cast<uint8_t>(Id::Assertions) - skipped;
}

namespace {

struct SwitchField {
  std::string_view name;
  bool types::CompilerOptions::*field;
};
// Each switch in the .def file becomes one row here, its name spelled exactly like the field.
constexpr SwitchField kSwitchFields[] = {
#define KESTRINE_SWITCH(name, on) {#name, &types::CompilerOptions::name},
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
};

/// A switch name without case and underscores: "BoolEval" and "bool_eval" meet.
std::string squashed(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != '_')
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

/// For each switch slot, the field of the package's options that shares its directive's
/// name (matched once per process); null for a slot that no field matches.
using SwitchTable = std::array<bool types::CompilerOptions::*, kSwitchCount>;
const SwitchTable &switch_table() {
  static const SwitchTable table = [] {
    // Value initialization makes every entry a null member pointer, which the constructor tests
    // before it reads a field.
    SwitchTable out{};
    for (uint8_t v = 0; v < static_cast<uint8_t>(CompilerDirectiveId::None); ++v) {
      auto id = static_cast<CompilerDirectiveId>(v);
      std::optional<size_t> slot = switch_slot(id);
      if (!slot)
        continue;
      std::string key = squashed(compiler_directive_name(id));
      for (const SwitchField &f : kSwitchFields)
        if (squashed(f.name) == key)
          out[*slot] = f.field;
    }
    return out;
  }();
  return table;
}

} // namespace

UnitOptions::UnitOptions(const types::CompilerOptions &options)
    : old_obj_warn(options.old_obj_warn ? 1 : 0), platform(options.platform),
      compiler_version(options.version), align(options.align),
      min_enum_size(options.min_enum_size) {
  const SwitchTable &table = switch_table();
  for (size_t slot = 0; slot < kSwitchCount; ++slot)
    if (table[slot])
      switches[slot] = options.*table[slot] ? 1 : 0;
  defines.reserve(options.conditional_defines.size());
  for (const auto &define : options.conditional_defines)
    defines.push_back(define.str());
}

uint8_t UnitOptions::switch_state(CompilerDirectiveId id) const {
  auto slot = switch_slot(id);
  // An id without a slot reads as 0, the same as a switch that is off, and set_switch ignores such
  // an id.
  return slot ? switches[*slot] : 0;
}

void UnitOptions::set_switch(CompilerDirectiveId id, bool on) {
  if (auto slot = switch_slot(id))
    switches[*slot] = on ? 1 : 0;
}

OptionSnapshot OptionSnapshot::save(const UnitOptions &options) {
  // Defines, platform, compiler version and old_obj_warn are not saved, so restore leaves their
  // current values in place.
  return {options.switches, options.align, options.min_enum_size};
}

void OptionSnapshot::restore(UnitOptions &options) const {
  options.switches = switches;
  options.align = align;
  options.min_enum_size = min_enum_size;
}

} // namespace kestrine
