/*
 * Pins the exact JSON text written for table-of-contents nodes and for the search index, escapes
 * included.
 */
#include "quillstone/docgen/toc_node.h"

#include <gtest/gtest.h>

namespace quillstone::docgen {
namespace {

TEST(TocNode, JsonLeavesOutAbsentUrlAndEmptyChildren) {
  TocNode bare{"Methods",
               "U.T-Methods",
               std::nullopt,
               {},
               TocNodeKind::member_group(MetadataItemGroup::Methods)};
  EXPECT_EQ(toc_node_json(bare).dump(), R"({"title":"Methods","id":"U.T-Methods"})");
  TocNode parent{"T", "U.T", "U.T.html", {bare}, TocNodeKind::root()};
  EXPECT_EQ(toc_json(Toc{"Table of Contents", {parent}}).dump(),
            R"({"title":"Table of Contents","nodes":[{"title":"T","id":"U.T","url":"U.T.html",)"
            R"("children":[{"title":"Methods","id":"U.T-Methods"}]}]})");
  EXPECT_EQ(parent.item_kind(), std::nullopt);
  // The number given to `overloads` comes back as the item kind, while a root node has none.
  EXPECT_EQ(TocNode({"", "", {}, {}, TocNodeKind::overloads(25, {})}).item_kind(), 25);
}

TEST(TocNode, SearchIndexIsCompactAndSafeInAScript) {
  EXPECT_EQ(search_index_json({}), "[]");
  EXPECT_EQ(search_index_json({{"A", "a.html"}, {"B", "b.html#x"}}),
            R"([{"title":"A","url":"a.html"},{"title":"B","url":"b.html#x"}])");
  EXPECT_EQ(search_index_json({{"TList<T> & </script>", "u\xE2\x80\xA8.html"}}),
            R"([{"title":"TList\u003cT\u003e \u0026 \u003c/script\u003e","url":"u\u2028.html"}])");
  // The byte 0xFF is never valid UTF-8, so U+FFFD takes its place.
  EXPECT_EQ(search_index_json({{"q\"b\\n\n\x01", "bad\xff.html"}}),
            R"([{"title":"q\"b\\n\n\u0001","url":"bad\ufffd.html"}])");
  // Parsing must give back the same titles; these are all valid UTF-8, since a replaced byte would
  // not compare equal.
  for (std::string_view title : {"TList<T> & </script>", "q\"b\\\t\x1f", "Ünïcode \xE2\x80\xA9"}) {
    auto parsed = nlohmann::json::parse(search_index_json({{std::string(title), "u.html"}}));
    EXPECT_EQ(parsed[0]["title"], title);
  }
}

} // namespace
} // namespace quillstone::docgen
