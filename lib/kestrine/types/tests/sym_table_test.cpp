/*
 * Checks SymTable, an ordered map from a name and an arity to a SymId, in which names match
 * regardless of ASCII case. Inserting either replaces a symbol where it stands or moves the entry
 * to the end, and lookups must stay right after both. The names() helper turns the whole table
 * into text in iteration order, so one comparison covers spelling, arity, symbol and position. The
 * later tests cover attribute lookup, the hash that has to agree with key equality, and the debug
 * form.
 */
#include "kestrine/types/sym_table.h"

#include <cctype>

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

SymId S(uint32_t v) { return SymId::from_u32(v); }

// Entries are written as name/arity=symbol in table order, so "TList/1=3" is TList with arity 1
// and symbol 3.
std::vector<std::string> names(const SymTable &t) {
  std::vector<std::string> out;
  for (const auto &e : t)
    out.push_back(fmt::format("{}/{}={}", e.key.name.view(), e.key.arity, e.sym.as_u32()));
  return out;
}

TEST(SymTable, CaseBlindNamesWithArity) {
  SymTable t;
  EXPECT_TRUE(t.insert_replace("TList", 1, S(1)).is_null());
  EXPECT_TRUE(t.insert_replace("TList", 0, S(2)).is_null()); // another key
  // The return value is the symbol that was replaced, or null for a new key. The entry keeps the
  // spelling of its first insertion, hence "TList/1=3" below and not "tlist".
  EXPECT_EQ(t.insert_replace("tlist", 1, S(3)), S(1));       // same key: replaced in place
  EXPECT_EQ(names(t), (std::vector<std::string>{"TList/1=3", "TList/0=2"}));
  EXPECT_EQ(t.get("TLIST", 1), S(3));
  EXPECT_EQ(t.get("tList", 0), S(2));
  EXPECT_TRUE(t.get("TList", 2).is_null());
  EXPECT_TRUE(t.get("TLis", 1).is_null());
  // Only ASCII letters fold: "É" and "é" differ.
  t.insert_replace("\xC3\x89t\xC3\xA9", 0, S(4));
  EXPECT_EQ(t.get("\xC3\x89T\xC3\xA9", 0), S(4));
  EXPECT_TRUE(t.get("\xC3\xA9t\xC3\xA9", 0).is_null());
}

TEST(SymTable, InsertMovingPlacesEntryLast) {
  SymTable t;
  t.insert_replace("A", 0, S(1));
  t.insert_replace("B", 0, S(2));
  t.insert_replace("C", 0, S(3));
  t.insert_replace("D", 0, S(4));
  // The result describes the state before the move: B held symbol 2 at position 1. Afterwards C
  // and D have each slid down one place, so any stored positions behind the gap must be adjusted
  // too. The key stays "B" although the call spelled it "b".
  SymTable::MoveResult r = t.insert_moving("b", 0, S(5));
  EXPECT_EQ(r.previous, S(2));
  EXPECT_EQ(r.position, 1u);
  EXPECT_EQ(names(t), (std::vector<std::string>{"A/0=1", "C/0=3", "D/0=4", "B/0=5"}));
  // Every entry is still found after the move.
  EXPECT_EQ(t.get("a", 0), S(1));
  EXPECT_EQ(t.get("c", 0), S(3));
  EXPECT_EQ(t.get("d", 0), S(4));
  EXPECT_EQ(t.get("B", 0), S(5));
  r = t.insert_moving("E", 0, S(6));
  EXPECT_TRUE(r.previous.is_null());
  // For a new key the position is where the entry lands: four entries stood before it, so E gets
  // 4.
  EXPECT_EQ(r.position, 4u);
  r = t.insert_moving("a", 0, S(7)); // first to last
  EXPECT_EQ(r.position, 0u);
  EXPECT_EQ(names(t), (std::vector<std::string>{"C/0=3", "D/0=4", "B/0=5", "E/0=6", "A/0=7"}));
  EXPECT_EQ(t.get("e", 0), S(6));
  // insert_replace keeps the place.
  t.insert_replace("c", 0, S(8));
  EXPECT_EQ(names(t).front(), "C/0=8");
}

// Moves 29 of 200 entries (0, 7, ... 196) and then looks up the whole set, so a position left
// stale by an earlier move shows up as a wrong symbol.
TEST(SymTable, ManyMovesKeepIndexConsistent) {
  SymTable t;
  for (uint32_t i = 0; i < 200; ++i)
    t.insert_replace(fmt::format("N{}", i), static_cast<uint8_t>(i % 3), S(i + 1));
  // The arity must be computed as in the first loop, or the call would add a second key instead of
  // moving the old one. Entry 7 has arity 1 and goes from symbol 8 to 1007.
  for (uint32_t i = 0; i < 200; i += 7)
    t.insert_moving(fmt::format("n{}", i), static_cast<uint8_t>(i % 3), S(1000 + i));
  for (uint32_t i = 0; i < 200; ++i)
    EXPECT_EQ(t.get(fmt::format("N{}", i), static_cast<uint8_t>(i % 3)),
              S(i % 7 == 0 ? 1000 + i : i + 1))
        << i;
  // Still 200: a move that left its old entry behind would raise the count.
  EXPECT_EQ(t.size(), 200u);
}

// Tables of every size around the one where a table starts to keep an index: each entry
// found, and moves in the right place, whether they happen before or after.
TEST(SymTable, EveryTableSizeFindsAndMovesItsEntries) {
  auto upper = [](std::string text) {
    for (char &c : text)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (uint32_t n = 1; n <= 20; ++n) {
    SymTable t;
    // A plain vector that repeats the same steps the slow way and serves as the reference for
    // order and symbols.
    std::vector<std::pair<std::string, uint32_t>> model; // (name, symbol) in order
    auto expected = [&] {
      std::vector<std::string> out;
      for (const auto &[name, sym] : model)
        out.push_back(fmt::format("{}/0={}", name, sym));
      return out;
    };
    // Grows the table by one entry and moves the front one to the end in each round. For n = 2,
    // round 0 gives Name0=100; round 1 adds Name1=2 and moves Name0, leaving Name1=2, Name0=101.
    // Symbols from 100 up mark moved entries, since fresh ones stay at 20 or below.
    for (uint32_t i = 0; i < n; ++i) {
      t.insert_moving(fmt::format("Name{}", i), 0, S(i + 1));
      model.emplace_back(fmt::format("Name{}", i), i + 1);
      // The first entry moves last, found by another spelling.
      SymTable::MoveResult r = t.insert_moving(upper(model.front().first), 0, S(100 + i));
      EXPECT_EQ(r.position, 0u) << n << " " << i;
      EXPECT_EQ(r.previous, S(model.front().second)) << n << " " << i;
      model.push_back({model.front().first, 100 + i});
      // Erased after the push, because the new last element is built from the front one.
      model.erase(model.begin());
      ASSERT_EQ(names(t), expected()) << n << " " << i;
    }
    for (const auto &[name, sym] : model) {
      EXPECT_EQ(t.get(upper(name), 0), S(sym)) << n << " " << name;
      // Writing back the same symbol must return it and change nothing; the order check after the
      // loop would catch an entry that moved.
      EXPECT_EQ(t.insert_replace(name, 0, S(sym)), S(sym)) << n << " " << name;
    }
    ASSERT_EQ(names(t), expected()) << n;
    EXPECT_TRUE(t.get("Name99", 0).is_null());
    EXPECT_TRUE(t.get("Name0", 1).is_null());
    EXPECT_EQ(t.size(), n);
  }
}

TEST(SymTable, AttributeLookup) {
  SymTable t;
  t.insert_replace("ObsoleteAttribute", 1, S(1)); // generic: not an attribute match
  t.insert_replace("Obsolete", 0, S(2));
  // The lookup appends "Attribute" and wants arity 0, so neither the generic entry nor the bare
  // "Obsolete" is found.
  EXPECT_TRUE(t.get_attribute("obsolete").is_null());
  t.insert_replace("ObsoleteAttribute", 0, S(3));
  EXPECT_EQ(t.get_attribute("obsolete"), S(3));
  EXPECT_EQ(t.get_attribute("OBSOLETE"), S(3));
  EXPECT_TRUE(t.get_attribute("Obsolet").is_null());
  EXPECT_TRUE(t.get_attribute("").is_null());
  t.insert_replace("Attribute", 0, S(4));
  EXPECT_EQ(t.get_attribute(""), S(4));
}

// Keys that compare equal must hash equal, or a lookup would miss an entry that is present.
// Hashing a name and a suffix as if joined lets a lookup for "foo" plus "attribute" find
// "FooAttribute" without building the string.
TEST(SymTable, HashAgreesWithEquality) {
  EXPECT_EQ(name_key_hash("Foo", {}, 2), name_key_hash("fOO", {}, 2));
  EXPECT_EQ(name_key_hash("FooAttribute", {}, 0), name_key_hash("foo", "attribute", 0));
  EXPECT_NE(name_key_hash("Foo", {}, 0), name_key_hash("Foo", {}, 1));
  // However the bytes are split between name and suffix, and whatever their case.
  std::string_view text = "TVeryLongQualifiedMemberNameOfSomeClassAttribute";
  // Runs from an empty name to an empty suffix, both ends included, which makes 49 splits of the
  // 48 bytes.
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(name_key_hash(text.substr(0, cut), text.substr(cut), 0),
              name_key_hash("tverylongqualifiedmembernameofsomeclassattribute", {}, 0))
        << cut;
  // Bytes outside A-Z never fold: '@' (0x40), '[' (0x5B) and non-ASCII bytes.
  EXPECT_NE(name_key_hash("@[\xC1", {}, 0), name_key_hash("`{\xE1", {}, 0));
  // The differing bytes 0xC1 and 0xE1 are 0x20 apart, just like "A" and "a", so folding by that
  // bit alone would merge them. Here they follow eight letters that do fold, which puts the
  // difference in the ninth byte.
  EXPECT_NE(name_key_hash("AAAAAAAA\xC1", {}, 0), name_key_hash("aaaaaaaa\xE1", {}, 0));
  EXPECT_TRUE((NameKey{"Ab", 1} == NameKey{"aB", 1}));
  EXPECT_FALSE((NameKey{"Ab", 1} == NameKey{"Ab", 0}));
}

TEST(SymTable, DebugForm) {
  SymTable t;
  t.insert_replace("Foo", 1, S(12));
  EXPECT_EQ(fmt::format("{}", t),
            "SymTable { map: {NameKey { name: \"Foo\", arity: 1 }: Sym(Id { value: 12 })} }");
  EXPECT_EQ(fmt::format("{}", SymTable()), "SymTable { map: {} }");
}

} // namespace
} // namespace kestrine::types
