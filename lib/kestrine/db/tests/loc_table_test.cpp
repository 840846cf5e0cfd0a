/*
 * Checks a table of source locations and the step that turns an entry into line and column ranges.
 * Entries are pushed in source order and numbered from 1; a symbol's lookup returns its latest and
 * its first entry, with 0 for none. Named regions take numbers from the same sequence but belong
 * to no symbol. Resolving an entry needs a source map to find the file and that file's line map.
 */
#include "kestrine/db/loc_table.h"

#include <gtest/gtest.h>

#include "kestrine/db/entities.h"

namespace kestrine::db {
namespace {

SymId S(uint32_t v) { return SymId::from_u32(v); }

TEST(LocTable, LatestAndFirstDeclarations) {
  LocTable t;
  EXPECT_EQ(t.find(S(1)), std::nullopt);
  // The numbers are start, end, name start and name length, so the name covers 12 to 15.
  t.push_keyed(S(1), 10, 20, 12, 3); // in the class
  // With a single declaration the second number stays 0; it is set once a later declaration
  // exists.
  EXPECT_EQ(t.find(S(1)), (LocRef{1, 0}));
  t.push_keyed(S(2), 30, 40, 31, 1);
  t.push_keyed(S(1), 50, 90, 55, 3); // the implementation
  // S(2) took entry 2, so the second declaration of S(1) is entry 3 and the first remains 1.
  EXPECT_EQ(t.find(S(1)), (LocRef{3, 1}));
  t.push_keyed(S(1), 95, 99, 96, 3); // a third declaration moves latest only
  EXPECT_EQ(t.find(S(1)), (LocRef{4, 1}));
  EXPECT_EQ(t.get(3).start, 50u);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.find(S(9)), std::nullopt);
  // Looking up an unknown symbol must not add an entry.
  EXPECT_EQ(t.size(), 4u);
}

TEST(LocTable, NamedRegionsAndLinks) {
  LocTable t;
  t.push_named(LocName::header(MainSourceKind::Program, "Demo"), 1, 13, 1, 12);
  t.push_named(LocName::of(LocName::Tag::InterfaceSection), 20, 29, 20, 9);
  ASSERT_EQ(t.named_items().size(), 2u);
  EXPECT_EQ(t.named_items()[1].entry, 2u);
  EXPECT_TRUE(t.get(2).sym.is_null());
  t.push_keyed(S(5), 40, 45, 40, 1);
  t.link_forward(S(5), S(6)); // the unit-level copy of an enumeration element
  EXPECT_EQ(t.find(S(6)), t.find(S(5)));
  EXPECT_TRUE(t.is_linked(S(6)));
  // S(7) has no entry, so S(8) must stay unlinked rather than be linked to nothing.
  t.link_forward(S(7), S(8)); // nothing to link
  EXPECT_EQ(t.find(S(8)), std::nullopt);
  EXPECT_FALSE(t.is_linked(S(8)));
}

TEST(LocTableDeathTest, BadEntryIdStops) {
  LocTable t;
  // Entry 0 means "none" in a LocRef and is never valid; entry 1 fails because the table is empty.
  EXPECT_DEATH(t.get(0), "location entry id out of range");
  EXPECT_DEATH(t.get(1), "location entry id out of range");
}

TEST(LocName, Display) {
  EXPECT_EQ(LocName::header(MainSourceKind::Program, "Demo").display(), "program Demo");
  EXPECT_EQ(LocName::header(MainSourceKind::Unit, "U").display(), "unit U");
  EXPECT_EQ(LocName::of(LocName::Tag::InterfaceSection).display(), "interface section");
  EXPECT_EQ(LocName::of(LocName::Tag::ImplementationSection).display(), "implementation section");
  EXPECT_EQ(LocName::of(LocName::Tag::InitializationSection).display(), "initialization section");
  EXPECT_EQ(LocName::of(LocName::Tag::FinalizationSection).display(), "finalization section");
  EXPECT_EQ(LocName::of(LocName::Tag::Requires).display(), "requires");
  EXPECT_EQ(LocName::of(LocName::Tag::FinalEnd).display(), "end");
  EXPECT_EQ(LocName::text(LocName::Tag::OwnedName, "a b").display(), "a b");
  EXPECT_EQ(LocName::text(LocName::Tag::PlainName, "x").display(), "x");
}

// Line maps of two files: main "ab\ncd\nef" (file 1) and include "xy\nz" (file 2).
struct Lines : LineMapSource {
  LineMap main{"ab\ncd\nef"};
  LineMap inc{"xy\nz"};
  const LineMap &line_map(kestrine::SourceFile f) override { return f.id == 1 ? main : inc; }
};

TEST(ResolveLoc, OneFileAndAcrossFiles) {
  SourceMap map(kestrine::SourceFile{1});
  // The region is 4 long, the length of the include's text, so *base to *base + 4 stand for its
  // offsets 0 to 4.
  Result<SourcePos> base = map.add_region(kestrine::SourceFile{2}, 4, main_file_pos(3), 2);
  ASSERT_TRUE(base.has_value());
  Lines lines;
  // A declaration from offset 3 to 8 of the main file, its name at 3..5.
  ResolvedLoc in_main =
      resolve_loc({main_file_pos(3), main_file_pos(8), main_file_pos(3), 2, S(1)}, map, lines);
  EXPECT_EQ(in_main.file, SourceFileId::from_u32(1));
  // Lines and columns count from 0. Offset 3 is the "c" after the first line break, {1, 0}; offset
  // 8 is the end of the text, {2, 2}.
  EXPECT_EQ(in_main.range, (LineColRange{{1, 0}, {2, 2}}));
  EXPECT_EQ(in_main.selection_range, (LineColRange{{1, 0}, {1, 2}}));
  // Begins in the main file and ends in the include: the name's range for both.
  ResolvedLoc across =
      resolve_loc({main_file_pos(3), *base + 3, main_file_pos(3), 2, S(1)}, map, lines);
  EXPECT_EQ(across.range, in_main.selection_range);
  EXPECT_EQ(across.selection_range, in_main.selection_range);
  // The whole declaration inside the include.
  ResolvedLoc in_inc = resolve_loc({*base, *base + 4, *base + 3, 1, S(1)}, map, lines);
  EXPECT_EQ(in_inc.file, SourceFileId::from_u32(2));
  // Offset 4 is just past "z", which is {1, 1}; the name at offset 3 starts at {1, 0}.
  EXPECT_EQ(in_inc.range, (LineColRange{{0, 0}, {1, 1}}));
  EXPECT_EQ(in_inc.selection_range, (LineColRange{{1, 0}, {1, 1}}));
}

} // namespace
} // namespace kestrine::db
