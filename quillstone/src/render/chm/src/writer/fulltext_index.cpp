/*
 * Builds the full-text search index of a help file: words are cut out of the pages, collected with
 * their positions, sorted, and packed into a tree of fixed-size nodes. Pages are read in parallel
 * runs whose results are joined in topic order, which the delta coding of positions depends on.
 * The leaves are then written in word order, each preceded by the bit-packed locations of its
 * words, and index nodes are stacked on top until a single root is left. Offsets are known only
 * once the data is placed, so leaf links, location offsets and the header are filled in
 * afterwards.
 */
#include "fulltext_index.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

#include "byte_order.h"
#include "support/ascii.h"

namespace quillstone::render::chm {
namespace {

using namespace bytes;

constexpr uint32_t kIndexNodeSize = 4096;
constexpr uint32_t kIndexFileHeader = 0x400;
// The leaf's header is the next leaf's offset (4 bytes), a zero (2) and the free space (2). An
// index node has only the free space.
constexpr uint32_t kLeafNodeHeader = 8;
constexpr uint32_t kIndexNodeHeader = 2;
constexpr size_t kLongestWord = 128; // longer runs of letters are left out
constexpr uint8_t kScale = 2;
// These roots steer the coding in locations() and are also stored in the header, so both uses must
// keep taking them from here.
constexpr uint8_t kDocumentRoot = 1, kCountRoot = 1, kLocationRoot = 4;
constexpr uint8_t kBodyContext = 0, kTitleContext = 1;
constexpr uint32_t kCodePage = 1252;

// Bytes from 0x80 up count as letters, so the bytes of a UTF-8 character stay together in one
// word.
bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

// `at` must not lie past the end of `s`, or the subtraction wraps; `what` must be in lower case.
bool starts_nocase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size())
    return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (kestrine::ascii_lower(s[at + i]) != what[i])
      return false;
  return true;
}
size_t find_nocase(std::string_view s, size_t from, std::string_view what) {
  for (size_t i = from; i + what.size() <= s.size(); ++i)
    if (kestrine::ascii_lower(s[i]) == what[0] && starts_nocase(s, i, what))
      return i;
  return std::string_view::npos;
}

// The character an entity at `s[at]` ("&...;") stands for when it is a word character
// of one byte, 0 for any other entity, and the entity's length (0: no entity).
std::pair<char, size_t> entity_at(std::string_view s, size_t at) {
  // An ampersand with no semicolon within 12 bytes is taken as plain text, not as an entity.
  size_t semi = s.find(';', at);
  if (semi == std::string_view::npos || semi - at > 12)
    return {0, 0};
  std::string_view name = s.substr(at + 1, semi - at - 1);
  if (name.size() > 1 && name[0] == '#') {
    // "&#65;" gives 'A' and length 5, "&#x41;" the same letter and length 6.
    uint32_t code = 0;
    bool hex = name[1] == 'x' || name[1] == 'X';
    for (char c : name.substr(hex ? 2 : 1)) {
      int d = c >= '0' && c <= '9'          ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      // The limit is tested before each multiplication, so `code` stays far below 32 bits: at most
      // 0x10FFFF * 16 + 15.
      if (d < 0 || code > 0x10FFFF)
        return {0, 0};
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    char c = code < 0x80 ? static_cast<char>(code) : 0;
    return {word_byte(static_cast<unsigned char>(c)) ? c : 0, semi - at + 1};
  }
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return {0, 0};
  // A named entity such as "&nbsp;" has a length but no character, so the caller treats it as a
  // break between words.
  return {0, semi - at + 1};
}

// Bits written from the highest of each byte; `align` pads the last byte with zeros.
class BitString {
public:
  void put(uint32_t value, int bits) {
    // `used_` counts the bits taken in the last byte; 0 means that the byte is full or that there
    // is none, so a new one is added.
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0)
        bytes_.push_back('\0');
      if ((value >> i) & 1)
        bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
      used_ = (used_ + 1) & 7;
    }
  }
  // `x` in the scale-2 code of root `root`: x below 2^root as "0" and root bits; else p
  // ones, a zero and the root + p - 1 bits of x under its highest bit, for the p with
  // 2^(root+p-1) <= x < 2^(root+p).
  void put_scaled(uint32_t x, int root) {
    // With root 4, 5 is written as 0 0101. 20 has its highest bit at 4, so p is 1 and the code is
    // 1 0 0100.
    if (x < (1u << root)) {
      put(0, 1);
      put(x, root);
      return;
    }
    // `x` is at least 2^root here, so it is not zero, for which __builtin_clz is undefined.
    int top = 31 - __builtin_clz(x); // root + p - 1
    int p = top - root + 1;
    for (int i = 0; i < p; ++i)
      put(1, 1);
    put(0, 1);
    put(x & ((1u << top) - 1), top);
  }
  void align() { used_ = 0; }
  std::string &bytes() { return bytes_; }

private:
  std::string bytes_;
  int used_ = 0;
};

// Where one word occurs: (topic, position) pairs in the order of topics, then positions.
struct Postings {
  std::vector<std::pair<uint32_t, uint32_t>> at;
};

// Codes one word's places as differences: each topic from the one before, then the number of
// positions, then each position from the last, starting again at 0 for every topic. Topic 3 with
// positions 2 and 7 gives 101, 100, 00010 and 00101, the bytes B0 45. The pairs must be in
// ascending order, as the subtractions are unsigned.
std::string locations(const Postings &p) {
  BitString bits;
  uint32_t previous_topic = 0;
  for (size_t i = 0; i < p.at.size();) {
    uint32_t topic = p.at[i].first;
    size_t end = i;
    while (end < p.at.size() && p.at[end].first == topic)
      ++end;
    bits.put_scaled(topic - previous_topic, kDocumentRoot);
    bits.put_scaled(static_cast<uint32_t>(end - i), kCountRoot);
    uint32_t previous = 0;
    for (size_t j = i; j < end; ++j) {
      bits.put_scaled(p.at[j].second - previous, kLocationRoot);
      previous = p.at[j].second;
    }
    // Each topic's data starts on a byte boundary.
    bits.align();
    previous_topic = topic;
    i = end;
  }
  return std::move(bits.bytes());
}

// The limit of 255 is what the single byte for the prefix length can hold.
size_t common_prefix(const std::string &a, const std::string &b) {
  size_t n = 0, limit = std::min({a.size(), b.size(), size_t{255}});
  while (n < limit && a[n] == b[n])
    ++n;
  return n;
}

// `postings` points into the joined maps of build_fulltext_index, which must not change while the
// words are in use.
struct Word {
  std::string text;
  uint8_t context;
  const Postings *postings;
};

} // namespace

// Returns the words in reading order, in ASCII lower case and with repeats, so an index in the
// result is the word's position. A tag ends a word: "a<b>b</b>" gives two.
std::vector<std::string> html_words(std::string_view html) {
  std::vector<std::string> words;
  std::string word;
  auto end_word = [&] {
    if (!word.empty() && word.size() <= kLongestWord)
      words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < html.size();) {
    char c = html[i];
    if (c == '<') {
      end_word();
      std::string_view close;
      if (starts_nocase(html, i, "<!--"))
        close = "-->";
      else if (starts_nocase(html, i, "<script"))
        close = "</script";
      else if (starts_nocase(html, i, "<style"))
        close = "</style";
      // For a comment, script or style the search for '>' starts at the closing mark, so a '>'
      // inside the content does not end the skip. If the mark or the '>' is missing, the rest of
      // the page is skipped.
      size_t at = close.empty() ? i : find_nocase(html, i + 1, close);
      size_t gt = at == std::string_view::npos ? at : html.find('>', at);
      i = gt == std::string_view::npos ? html.size() : gt + 1;
      continue;
    }
    if (c == '&') {
      auto [decoded, length] = entity_at(html, i);
      if (length) {
        if (decoded)
          word.push_back(kestrine::ascii_lower(decoded));
        else
          end_word();
        i += length;
        continue;
      }
    }
    if (word_byte(static_cast<unsigned char>(c)))
      word.push_back(kestrine::ascii_lower(c));
    else
      end_word();
    ++i;
  }
  end_word();
  return words;
}

std::string build_fulltext_index(const std::vector<IndexedTopic> &topics, uint32_t language,
                                 unsigned threads) {
  // Runs of topics are read on up to `threads` threads, each into words of its own,
  // which are then joined in the order of the runs, so every word's topics stay in order.
  struct Run {
    std::unordered_map<std::string, Postings> title_words, body_words;
    uint32_t total = 0, total_length = 0, topics_with_words = 0;
  };
  // Each run gets at least 64 topics, unless there is only one run. 200 topics and 8 threads give
  // 3 runs: 0 to 65, 66 to 132 and 133 to 199.
  size_t run_count = std::max<size_t>(1, std::min<size_t>(threads, topics.size() / 64));
  std::vector<Run> runs(run_count);
  auto read_run = [&](size_t r) {
    Run &run = runs[r];
    size_t first = topics.size() * r / run_count, last = topics.size() * (r + 1) / run_count;
    for (uint32_t t = static_cast<uint32_t>(first); t < last; ++t) {
      std::vector<std::string> title = html_words(topics[t].title);
      std::string_view page = topics[t].page;
      // Skips the head, so the page's title is not counted again as body text; a page without a
      // body tag is read whole.
      size_t body = find_nocase(page, 0, "<body");
      std::vector<std::string> text =
          html_words(body == std::string_view::npos ? page : page.substr(body));
      // Title and body are kept apart, and the positions of each start at 0.
      for (uint32_t i = 0; i < title.size(); ++i)
        run.title_words[title[i]].at.emplace_back(t, i);
      for (uint32_t i = 0; i < text.size(); ++i)
        run.body_words[text[i]].at.emplace_back(t, i);
      for (const auto *list : {&title, &text})
        for (const std::string &w : *list)
          ++run.total, run.total_length += static_cast<uint32_t>(w.size());
      run.topics_with_words += !title.empty() || !text.empty();
    }
  };
  {
    // The calling thread takes run 0 itself, and the jthreads join at the end of this block,
    // before their runs are read. Each run writes only to its own element, so no lock is needed.
    std::vector<std::jthread> pool;
    for (size_t r = 1; r < run_count; ++r)
      pool.emplace_back(read_run, r);
    read_run(0);
  }
  std::unordered_map<std::string, Postings> title_words, body_words;
  title_words.swap(runs[0].title_words);
  body_words.swap(runs[0].body_words);
  uint32_t total = 0, total_length = 0, topics_with_words = 0;
  for (size_t r = 0; r < run_count; ++r) {
    for (auto [from, to] : {std::pair{&runs[r].title_words, &title_words},
                            std::pair{&runs[r].body_words, &body_words}})
      for (auto &[text, postings] : *from) {
        if (r == 0)
          break; // the first run's words are the joined words already
        auto &at = (*to)[text].at;
        // Later runs hold higher topic numbers, so appending keeps the pairs in the ascending
        // order that locations() needs.
        at.insert(at.end(), postings.at.begin(), postings.at.end());
      }
    total += runs[r].total;
    total_length += runs[r].total_length;
    topics_with_words += runs[r].topics_with_words;
  }
  std::vector<Word> words;
  words.reserve(title_words.size() + body_words.size());
  for (auto &[text, postings] : title_words)
    words.push_back({text, kTitleContext, &postings});
  for (auto &[text, postings] : body_words)
    words.push_back({text, kBodyContext, &postings});
  // A word found in both titles and bodies has two entries, the title's first. Text and context
  // together are unique, so the order does not depend on that of the hash maps.
  std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
    return a.text != b.text ? a.text < b.text : a.context > b.context;
  });

  // Space for the header is kept free here and filled at the end, when the root and the totals are
  // known.
  std::string out(kIndexFileHeader, '\0');
  // The leaves, each after the location data of its words.
  std::vector<std::pair<std::string, uint32_t>> level; // last word, node offset
  uint32_t longest = 0, unique_length = 0, last_free = 0;
  size_t w = 0;
  do { // at least one leaf, empty when no topic has a word
    struct Pending {
      std::string entry;
      size_t offset_field; // where the entry holds the offset of its location data
      size_t data_at;      // that offset within this leaf's location data
    };
    std::vector<Pending> pending;
    std::string wlc, previous;
    size_t used = 0, first = w;
    for (; w < words.size(); ++w) {
      const Word &word = words[w];
      // Words share their beginning with the one before: "index" after "indent" has the prefix 4
      // and is stored as the bytes 2, 4 and "x", the first being the rest's length plus one.
      size_t prefix = common_prefix(previous, word.text);
      std::string data = locations(*word.postings);
      std::string entry;
      entry.push_back(static_cast<char>(word.text.size() - prefix + 1));
      entry.push_back(static_cast<char>(prefix));
      entry.append(word.text, prefix);
      entry.push_back(static_cast<char>(word.context));
      uint32_t topics_count = 0;
      for (size_t i = 0; i < word.postings->at.size(); ++i)
        topics_count += i == 0 || word.postings->at[i].first != word.postings->at[i - 1].first;
      put_encint(entry, topics_count);
      // The leaf's place in the file is not known yet, so the offset is left as zero and its
      // position in the entry is remembered.
      size_t offset_field = entry.size();
      put_u32(entry, 0);
      put_u16(entry, 0);
      put_encint(entry, data.size());
      // `w` has not moved on, so this word opens the next leaf, where its entry is built again
      // without a shared prefix. The test on `first` lets each leaf take at least one word, so the
      // outer loop advances.
      if (w > first && kLeafNodeHeader + used + entry.size() > kIndexNodeSize)
        break;
      used += entry.size();
      pending.push_back({std::move(entry), offset_field, wlc.size()});
      wlc += data;
      previous = word.text;
      longest = std::max<uint32_t>(longest, static_cast<uint32_t>(word.text.size()));
      unique_length += static_cast<uint32_t>(word.text.size());
    }
    uint32_t wlc_at = static_cast<uint32_t>(out.size());
    out += wlc;
    uint32_t leaf_at = static_cast<uint32_t>(out.size());
    // The link is the first field of a leaf, so it is set at the leaf's own offset. The last leaf
    // keeps its zero.
    if (!level.empty()) // the previous leaf's "next" field
      for (int i = 0; i < 4; ++i)
        out[level.back().second + i] = static_cast<char>((leaf_at >> (8 * i)) & 0xFF);
    std::string leaf;
    put_u32(leaf, 0); // the next leaf, set when it is written
    put_u16(leaf, 0);
    put_u16(leaf, 0); // free space, set below
    for (Pending &p : pending) {
      uint32_t absolute = wlc_at + static_cast<uint32_t>(p.data_at);
      for (int i = 0; i < 4; ++i)
        p.entry[p.offset_field + i] = static_cast<char>((absolute >> (8 * i)) & 0xFF);
      leaf += p.entry;
    }
    // Taken before the padding: a leaf with 1000 bytes in use, header included, has 3096 free.
    // After the loop the variable holds the last leaf's value, which goes into the header.
    last_free = kIndexNodeSize - static_cast<uint32_t>(leaf.size());
    set_u16(leaf, 6, last_free);
    leaf.resize(kIndexNodeSize, '\0');
    out += leaf;
    level.emplace_back(w > first ? words[w - 1].text : std::string(), leaf_at);
  } while (w < words.size());
  uint32_t leaves = static_cast<uint32_t>(level.size());

  // Index nodes over the level below, each entry the last word of a node there, up to a
  // single root; there is always one, also over a single leaf.
  uint16_t depth = 1;
  // An entry takes at most 136 bytes, so a node has room for at least 30 and each pass shrinks the
  // level until one node is left. A single leaf still gets a root above it, which makes the depth
  // 2.
  do {
    ++depth;
    std::vector<std::pair<std::string, uint32_t>> up;
    size_t i = 0;
    while (i < level.size()) {
      std::string node(kIndexNodeHeader, '\0');
      std::string previous;
      for (; i < level.size(); ++i) {
        const std::string &text = level[i].first;
        size_t prefix = common_prefix(previous, text);
        std::string entry;
        entry.push_back(static_cast<char>(text.size() - prefix + 1));
        entry.push_back(static_cast<char>(prefix));
        entry.append(text, prefix);
        put_u32(entry, level[i].second);
        put_u16(entry, 0);
        // As in the leaves, the entry that does not fit is built again in the next node, where it
        // has no word before it.
        if (node.size() > kIndexNodeHeader && node.size() + entry.size() > kIndexNodeSize)
          break;
        node += entry;
        previous = text;
      }
      set_u16(node, 0, kIndexNodeSize - static_cast<uint32_t>(node.size()));
      node.resize(kIndexNodeSize, '\0');
      // The node is known to the level above by its last word, which the loop has just passed at i
      // - 1.
      up.emplace_back(level[i - 1].first, static_cast<uint32_t>(out.size()));
      out += node;
    }
    level = std::move(up);
  } while (level.size() > 1);
  uint32_t root = level.front().second;

  // Writes a 32-bit number over bytes that already exist, lowest byte first; it does not extend
  // `out`.
  auto set32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[2] = 0x28;
  set32(0x04, static_cast<uint32_t>(topics.size()));
  set32(0x08, root);
  set32(0x10, leaves);
  set32(0x14, root);
  set_u16(out, 0x18, depth);
  set32(0x1A, 7);
  // The scales and roots tell a reader how the location data was coded.
  out[0x1E] = static_cast<char>(kScale), out[0x1F] = static_cast<char>(kDocumentRoot);
  out[0x20] = static_cast<char>(kScale), out[0x21] = static_cast<char>(kCountRoot);
  out[0x22] = static_cast<char>(kScale), out[0x23] = static_cast<char>(kLocationRoot);
  set32(0x2E, kIndexNodeSize);
  set32(0x36, 1);
  set32(0x3A, 5);
  set32(0x3E, longest);
  // This total counts each occurrence, while the next field counts distinct pairs of word and
  // context: a word used five times in bodies and once in a title adds 6 here and 2 there.
  set32(0x42, total);
  set32(0x46, static_cast<uint32_t>(words.size()));
  set32(0x4A, total_length);
  set32(0x52, unique_length);
  set32(0x56, last_free);
  set32(0x5E, topics_with_words);
  set32(0x7A, kCodePage);
  set32(0x7E, language);
  return out;
}

} // namespace quillstone::render::chm
