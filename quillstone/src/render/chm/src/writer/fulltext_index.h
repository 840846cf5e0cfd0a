// The full-text index of a help file ($FIftiMain): every word of each topic's title and
// body text, lower case, with the topics it occurs in and where, in a B-tree of 4 KiB
// nodes whose leaves list the words in order, each leaf after the location data of its
// words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstone::render::chm {

struct IndexedTopic {
  std::string_view title; // as written in the page (entities kept)
  std::string_view page;  // the whole page
};

/// The words of an HTML text in order: letters, digits, "_" and bytes of multi-byte
/// characters, ASCII letters in lower case; entities decoded, tags and the contents of
/// script and style elements and of comments left out.
std::vector<std::string> html_words(std::string_view html);

/// The index of `topics`, the i-th being topic i of #TOPICS; `language` is its LCID. The
/// pages are read on up to `threads` threads; the index is the same for any number.
std::string build_fulltext_index(const std::vector<IndexedTopic> &topics, uint32_t language,
                                 unsigned threads = 1);

} // namespace quillstone::render::chm
