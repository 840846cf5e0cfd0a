/*
 * Checks CompactText, its builder and the display helpers around the 23-byte limit where the
 * storage changes. The same content is built inline, on the heap, from static storage and by
 * formatting, and must compare and hash alike in whichever form. Other tests follow a heap buffer
 * through copy, move and self-assignment.
 */
#include "compact_text/compact_text.h"
#include "compact_text/compact_text_builder.h"
#include "compact_text/display.h"

#include <string>
#include <unordered_set>

#include <absl/hash/hash.h>
#include <gtest/gtest.h>

namespace compact_text {
namespace {

TEST(CompactText, InlineHeapBoundary) {
  struct Case {
    size_t length;
    bool inline_form;
  } cases[] = {{0, true}, {1, true}, {22, true}, {23, true}, {24, false}, {200, false}};
  for (const auto &c : cases) {
    std::string s(c.length, 'x');
    // At length 23 this 'y' lies in byte 22, right beside the tag byte, so an overlap of text and
    // tag would show.
    if (c.length)
      s.back() = 'y';
    CompactText t(s);
    EXPECT_EQ(t.is_inline(), c.inline_form) << c.length;
    EXPECT_EQ(t.is_heap(), !c.inline_form) << c.length;
    EXPECT_EQ(t.size(), c.length);
    EXPECT_EQ(t.view(), s);
  }
}

TEST(CompactText, NullEmptyViewsMakeTheEmptyText) {
  // A default string_view has a null data pointer: copying its zero bytes must not hand
  // that pointer to memcpy.
  const std::string_view none;
  CompactText t(none);
  EXPECT_TRUE(t.empty());
  EXPECT_TRUE(t.is_inline());
  CompactText s = CompactText::from_static(none);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(t, s);
  CompactTextBuilder b;
  b.append(none);
  b.append("ab");
  b.append(none);
  EXPECT_EQ(b.finish().view(), "ab");
}

TEST(CompactText, EqualityAndHashAgreeAcrossForms) {
  // At 31 bytes the text is too long to be inline, so the heap and static forms really are
  // compared with each other.
  std::string long_text = "Acme.Geometry.Shapes.TRectangle";
  CompactText heap(long_text);
  CompactText stat = CompactText::from_static("Acme.Geometry.Shapes.TRectangle");
  CompactText built = format_compact("{}", long_text);
  ASSERT_TRUE(heap.is_heap());
  ASSERT_FALSE(stat.is_heap());
  ASSERT_FALSE(stat.is_inline());
  EXPECT_EQ(heap, stat);
  EXPECT_EQ(heap, built);
  EXPECT_EQ(heap.hash(), stat.hash());
  EXPECT_EQ(heap.hash(), std::hash<std::string_view>{}(long_text));
  EXPECT_EQ(absl::HashOf(heap), absl::HashOf(stat));
  // Matching hashes for a CompactText and a plain view of the same bytes are what a lookup by
  // std::string_view in an Abseil hash table depends on.
  EXPECT_EQ(absl::HashOf(CompactText("Sys")), absl::HashOf(std::string_view("Sys")));

  CompactText short_static = CompactText::from_static("TShape");
  EXPECT_TRUE(short_static.is_inline());
  EXPECT_EQ(short_static, CompactText(std::string("TShape")));
  EXPECT_NE(CompactText("TShape"), CompactText("TShapes"));
  EXPECT_LT(CompactText("Abc"), CompactText("Abd"));
  EXPECT_TRUE(CompactText("Abc") == "Abc");
  EXPECT_TRUE("Abc" == CompactText("Abc"));
  EXPECT_TRUE(CompactText("Abc") < "Abd");
  EXPECT_TRUE(CompactText("Abc") == std::string("Abc"));

  // The heap and static values are equal and share one entry, which leaves two.
  std::unordered_set<CompactText> set{heap, stat, CompactText("x")};
  EXPECT_EQ(set.size(), 2u);
}

TEST(CompactText, CopiesShareAndSurviveTheOriginal) {
  CompactText copy;
  {
    // 40 bytes forces a heap buffer. Both the original and the value moved from it are destroyed
    // at the end of the block, so afterwards only the copy keeps the buffer alive.
    CompactText original(std::string(40, 'q'));
    copy = original;
    EXPECT_EQ(copy.data(), original.data()); // shared buffer, not copied
    CompactText moved(std::move(original));
    EXPECT_TRUE(original.empty());
    EXPECT_EQ(moved, copy);
  }
  EXPECT_EQ(copy.view(), std::string(40, 'q'));
  // Assigning a value to itself must not drop its only reference.
  copy = copy;
  EXPECT_EQ(copy.size(), 40u);
}

TEST(FormatCompact, BoundaryEmptyAndChars) {
  // 23 bytes just fill the builder's own buffer, while the 24th forces the spill string and then a
  // heap text.
  CompactText t23 = format_compact("{}", std::string(23, 'a'));
  CompactText t24 = format_compact("{}", std::string(24, 'a'));
  EXPECT_TRUE(t23.is_inline());
  EXPECT_TRUE(t24.is_heap());
  EXPECT_EQ(t23, CompactText(std::string(23, 'a')));
  EXPECT_EQ(t24, CompactText(std::string(24, 'a')));
  EXPECT_TRUE(format_compact("{}", "").empty());
  EXPECT_EQ(format_compact("{}.{}", "Acme", 7), CompactText("Acme.7"));

  // The four characters take two, three, four and one bytes, one for each branch of push_char.
  CompactTextBuilder b;
  b.push_char(U'é');
  b.push_char(U'€');
  b.push_char(U'😀');
  b.push_char(U'A');
  // The literal is split before "A" because a hexadecimal escape takes in every hex digit that
  // follows, so "\x80A" would be read as a single escape.
  EXPECT_EQ(b.finish().view(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                               "A");
}

TEST(FormatCompact, DisplayHelpers) {
  CompactText name("TShape");
  EXPECT_EQ(from_text_display(name), name);
  EXPECT_EQ(from_string_display(std::string("Acme.Core")), CompactText("Acme.Core"));
  // 30 characters take the helper through the spill string as well.
  EXPECT_EQ(from_str_display(std::string(30, 'z')), CompactText(std::string(30, 'z')));
}

} // namespace
} // namespace compact_text
