// Strong ids of the language model's entities.
//
// Every entity of the project database (an interned value, an input or a tracked struct)
// is named by a 32-bit id: its slot index + 1, with 0 meaning "none" where a field is
// optional. Each entity type has its own id type, so a `SymId` never passes for a `TyId`:
//
//   SymId s = SymId::from_index(11);
//   fmt::format("{}", s) == "Sym(Id { value: 12 })"
//   s.index() == 11;  SymId().is_null()
//
// The ids are trivially copyable and work as engine ids (`from_id`, `as_id`).
#pragma once

#include <compare>
#include <cstdint>
#include <source_location>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/incr/id.h"

namespace kestrine::types {

/// The id of one entity of the table named by `Tag` (`Tag::kName` is its debug name).
template <class Tag> class EntityId {
public:
  constexpr EntityId() = default;
  /// The id of slot `index`; stops with "assertion failed: x < Self::MAX_U32" for an
  /// index of 0xFFFFFF00 or more.
  static EntityId from_index(uint32_t index,
                             std::source_location where = std::source_location::current()) {
    return EntityId(incr::Id::from_index(index, where).as_u32());
  }
  static constexpr EntityId from_id(incr::Id id) { return EntityId(id.as_u32()); }
  static constexpr EntityId from_u32(uint32_t raw) { return EntityId(raw); }

  /// The engine id; must not be null.
  constexpr incr::Id as_id() const { return incr::Id::from_u32(raw_); }
  constexpr uint32_t as_u32() const { return raw_; }
  /// The slot index (id - 1); must not be null.
  constexpr uint32_t index() const { return raw_ - 1; }
  constexpr bool is_null() const { return raw_ == 0; }
  constexpr explicit operator bool() const { return raw_ != 0; }

  friend constexpr bool operator==(EntityId, EntityId) = default;
  friend constexpr auto operator<=>(EntityId, EntityId) = default;
  template <class H> friend H AbslHashValue(H h, EntityId id) {
    return H::combine(std::move(h), id.raw_);
  }

private:
  constexpr explicit EntityId(uint32_t raw) : raw_(raw) {}
  uint32_t raw_ = 0;
};

// clang-format off
#define KESTRINE_ENTITY_IDS(X) \
  X(SymName) \
  X(SourceFile) \
  X(NameEntry) \
  X(UnitRef) \
  X(UnitInfo) \
  X(TypeArgs) \
  X(SymKey) \
  X(DirPath) \
  X(GenericInstance) \
  X(Project) \
  X(Package) \
  X(Unit) \
  X(UnitModule) \
  X(Sym) \
  X(Ty) \
  X(ObjectDef) \
  X(ProcDef) \
  X(EnumDef)
// clang-format on

#define KESTRINE_DECLARE_ENTITY_ID(Name)                                                           \
  struct Name##Tag {                                                                               \
    static constexpr std::string_view kName = #Name;                                               \
  };                                                                                               \
  using Name##Id = EntityId<Name##Tag>;
KESTRINE_ENTITY_IDS(KESTRINE_DECLARE_ENTITY_ID)
#undef KESTRINE_DECLARE_ENTITY_ID

} // namespace kestrine::types

/// Debug form: the entity type's name around the engine id, "Sym(Id { value: 12 })".
template <class Tag>
struct fmt::formatter<kestrine::types::EntityId<Tag>> : fmt::formatter<std::string_view> {
  auto format(kestrine::types::EntityId<Tag> id, fmt::format_context &ctx) const {
    return fmt::format_to(ctx.out(), "{}(Id {{ value: {} }})", Tag::kName, id.as_u32());
  }
};
