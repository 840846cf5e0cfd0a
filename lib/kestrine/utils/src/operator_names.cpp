/*
 * Maps operator names to OperatorKind and back from one constant table of name pairs. Two hash
 * tables, one for the declared and one for the internal names, are filled from it on first use and
 * then shared by all callers. The way back from kind to name needs no hashing, as the kind is the
 * row index. Lookups ignore ASCII case because hashing and comparison fold letters alike.
 */
#include "kestrine/utils/operator_names.h"

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "compact_text/compact_text.h"
#include "support/fatal.h"

namespace kestrine {

namespace {

struct OperatorRow {
  std::string_view declared;
  std::string_view internal;
};

// Indexed by OperatorKind.
constexpr OperatorRow kOperators[kOperatorKindCount] = {
    {"Implicit", "&op_Implicit"},
    {"Explicit", "&op_Explicit"},
    {"Negative", "&op_UnaryNegation"},
    {"Positive", "&op_UnaryPlus"},
    {"Inc", "&op_Increment"},
    {"Dec", "&op_Decrement"},
    {"LogicalNot", "&op_LogicalNot"},
    {"Trunc", "&op_Trunc"},
    {"Round", "&op_Round"},
    {"In", "&op_In"},
    {"Equal", "&op_Equality"},
    {"NotEqual", "&op_Inequality"},
    {"GreaterThan", "&op_GreaterThan"},
    {"GreaterThanOrEqual", "&op_GreaterThanOrEqual"},
    {"LessThan", "&op_LessThan"},
    {"LessThanOrEqual", "&op_LessThanOrEqual"},
    {"Add", "&op_Addition"},
    {"Subtract", "&op_Subtraction"},
    {"Multiply", "&op_Multiply"},
    {"Divide", "&op_Division"},
    {"IntDivide", "&op_IntDivide"},
    {"Modulus", "&op_Modulus"},
    {"LeftShift", "&op_LeftShift"},
    {"RightShift", "&op_RightShift"},
    {"LogicalAnd", "&op_LogicalAnd"},
    {"LogicalOr", "&op_LogicalOr"},
    {"LogicalXor", "&op_ExclusiveOr"},
    {"BitwiseAnd", "&op_BitwiseAnd"},
    {"BitwiseOr", "&op_BitwiseOr"},
    {"BitwiseXor", "&op_BitwiseXor"},
    {"True", "&op_True"},
    {"False", "&op_False"},
    {"OnesComplement", "&op_OnesComplement"},
    {"Initialize", "&op_Initialize"},
    {"Finalize", "&op_Finalize"},
    {"Assign", "&op_Assign"},
};

// Bytes outside 'A' to 'Z' come back unchanged whatever the locale, so non-ASCII letters stay
// case-sensitive.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Must agree with AsciiCaseEq: names that compare equal have to hash alike, so both fold through
// ascii_lower. is_transparent in both lets the map be searched with a string_view, without
// building a CompactText.
struct AsciiCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    // Hashes the lower-cased bytes without building them.
    uint64_t h = 0xcbf29ce484222325ull;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the high
    // bits of h.
    for (char c : s)
      h = (h ^ static_cast<unsigned char>(ascii_lower(c))) * 0x100000001b3ull;
    return absl::HashOf(h);
  }
  size_t operator()(const compact_text::CompactText &t) const { return (*this)(t.view()); }
};

struct AsciiCaseEq {
  using is_transparent = void;
  static std::string_view view(std::string_view s) { return s; }
  static std::string_view view(const compact_text::CompactText &t) { return t.view(); }
  template <class A, class B> bool operator()(const A &a, const B &b) const {
    std::string_view x = view(a), y = view(b);
    // Equal lengths are what allow the loop below to index y by x's size.
    if (x.size() != y.size())
      return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (ascii_lower(x[i]) != ascii_lower(y[i]))
        return false;
    return true;
  }
};

} // namespace

struct OperatorNameTable::Map {
  absl::flat_hash_map<compact_text::CompactText, OperatorKind, AsciiCaseHash, AsciiCaseEq> entries;
};

OperatorNameTable::OperatorNameTable() : map_(std::make_unique<Map>()) {}
// Defaulted here, after Map is defined, because destroying the owned Map needs the complete type.
OperatorNameTable::~OperatorNameTable() = default;

OperatorKind OperatorNameTable::find(std::string_view name) const {
  auto it = map_->entries.find(name);
  return it == map_->entries.end() ? OperatorKind::None : it->second;
}

size_t OperatorNameTable::size() const { return map_->entries.size(); }

// A name already present, in whatever letter case, keeps its first kind; emplace does not
// overwrite.
void OperatorNameTable::insert(std::string_view name, OperatorKind kind) {
  map_->entries.emplace(compact_text::CompactText(name), kind);
}

const OperatorNameTable &operator_names() {
  // Initialization of a local static runs once even when threads race to the first call. The table
  // is never deleted, so references to it stay valid through program exit.
  static const OperatorNameTable *table = [] {
    auto *t = new OperatorNameTable;
    // The row number becomes the kind, so rows must stay in enum order: row 16, "Add", is stored
    // as OperatorKind 16.
    for (size_t k = 0; k < kOperatorKindCount; ++k)
      t->insert(kOperators[k].declared, static_cast<OperatorKind>(k));
    return t;
  }();
  return *table;
}

const OperatorNameTable &operator_internal_names() {
  static const OperatorNameTable *table = [] {
    auto *t = new OperatorNameTable;
    for (size_t k = 0; k < kOperatorKindCount; ++k)
      t->insert(kOperators[k].internal, static_cast<OperatorKind>(k));
    return t;
  }();
  return *table;
}

std::string_view operator_declared_name(OperatorKind kind) {
  // None, which find returns for an unknown name, has no row here, so callers must rule it out
  // first.
  KESTRINE_ASSERT(kind != OperatorKind::None, "operator_declared_name of no operator");
  return kOperators[static_cast<size_t>(kind)].declared;
}

std::string_view operator_internal_name(OperatorKind kind) {
  KESTRINE_ASSERT(kind != OperatorKind::None, "operator_internal_name of no operator");
  return kOperators[static_cast<size_t>(kind)].internal;
}

} // namespace kestrine
