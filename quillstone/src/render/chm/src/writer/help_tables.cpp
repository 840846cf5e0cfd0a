/*
 * Lays out the internal tables of a help file as byte strings. build_help_tables writes the system
 * entries, then goes once through the topics, whose position is their number. The tables are
 * linked by byte offsets: a topic record points to its URL table entry, which points to the URL's
 * text, while titles and window texts share one StringTable. That table may be taken only after
 * the windows have added their strings.
 */
#include "help_tables.h"

#include "byte_order.h"

#include <charconv>
#include <string_view>

namespace quillstone::render::chm {
namespace {

using namespace bytes;

constexpr uint32_t kBlock = 4096;
constexpr uint32_t kUrlEntriesPerBlock = 341; // 12 bytes each, the block's last 4 unused

// An entry is a code, the length of its data and the data. The length has 16 bits, so the data may
// be at most 65,535 bytes.
void system_entry(std::string &out, uint16_t code, const std::string &data) {
  put_u16(out, code);
  put_u16(out, static_cast<uint32_t>(data.size()));
  out += data;
}
// The ending zero is part of the data and so counts in the entry's length.
std::string text(const std::string &s) { return s + '\0'; }
std::string dword(uint32_t v) {
  std::string out;
  put_u32(out, v);
  return out;
}

// Strings, each ended by a zero byte and none across a 4 KiB block; offset 0 is "".
class StringTable {
public:
  StringTable() : bytes_(1, '\0') {}
  uint32_t add(const std::string &s) {
    size_t need = s.size() + 1;
    // Pads to the next block if the string and its zero would cross the boundary: at size 4090, a
    // string of 9 characters needs bytes up to 4099, so it starts at 4096. One longer than a block
    // cannot fit anyway and is added without padding.
    if (need <= kBlock && bytes_.size() / kBlock != (bytes_.size() + need - 1) / kBlock)
      bytes_.resize((bytes_.size() / kBlock + 1) * kBlock, '\0');
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_ += s;
    bytes_.push_back('\0');
    return at;
  }
  // Moves the bytes out, so no string may be added afterwards.
  std::string take() { return std::move(bytes_); }

private:
  std::string bytes_;
};

// The window definition as the viewer keeps it (its HH_WINTYPE), 196 bytes.
constexpr uint32_t kWindowSize = 0xC4;
// Positions of the fields in a project's window definition, as split at its commas. This is not
// the order in which window_entry writes them.
enum WindowField : size_t {
  kCaption,
  kToc,
  kIndex,
  kFile,
  kHome,
  kJump1Url,
  kJump1Text,
  kJump2Url,
  kJump2Text,
  kProperties,
  kNavigationWidth,
  kButtons,
  kPosition,
  kStyles,
  kExStyles,
  kShowState,
  kNavigationClosed,
  kDefaultTab,
  kTabPosition,
  kNotifyId
};
enum ValidMember : uint32_t {
  kValidProperties = 0x2,
  kValidStyles = 0x4,
  kValidExStyles = 0x8,
  kValidRect = 0x10,
  kValidNavigationWidth = 0x20,
  kValidShowState = 0x40,
  kValidButtons = 0x100,
  kValidExpansion = 0x200,
  kValidTabPosition = 0x400,
  kValidCurrentTab = 0x2000
};

// Writes one definition; the order of the writes below is the binary layout. Fields missing at the
// end of the definition count as empty, giving 0 for numbers and offset 0, the empty string, for
// texts.
std::string window_entry(const HelpWindow &w, StringTable &strings) {
  auto field = [&](size_t i) { return i < w.fields.size() ? w.fields[i] : std::string(); };
  auto given = [&](size_t i) { return !field(i).empty(); };
  auto number = [&](size_t i) { return window_number(field(i)); };
  auto string_at = [&](size_t i) { return given(i) ? strings.add(field(i)) : 0u; };
  uint32_t valid = 0;
  for (auto [i, bit] : {std::pair{kProperties, kValidProperties},
                        {kStyles, kValidStyles},
                        {kExStyles, kValidExStyles},
                        {kPosition, kValidRect},
                        {kNavigationWidth, kValidNavigationWidth},
                        {kShowState, kValidShowState},
                        {kButtons, kValidButtons},
                        {kNavigationClosed, kValidExpansion},
                        {kTabPosition, kValidTabPosition},
                        {kDefaultTab, kValidCurrentTab}})
    if (given(i))
      valid |= bit;
  uint32_t rect[4] = {};
  std::string position = field(kPosition); // "[left,top,right,bottom]"
  if (position.size() > 2 && position.front() == '[' && position.back() == ']') {
    std::string inner = position.substr(1, position.size() - 2);
    size_t at = 0;
    // Stops after four numbers or at the end of the text; the rest stay 0. For "[10,20]" `at` goes
    // from 0 to 3 to 6, past the 5 inner characters, leaving 10, 20, 0, 0.
    for (int k = 0; k < 4 && at <= inner.size(); ++k) {
      size_t comma = inner.find(',', at);
      rect[k] = window_number(inner.substr(at, comma - at));
      at = comma == std::string::npos ? inner.size() + 1 : comma + 1;
    }
  }
  std::string e;
  put_u32(e, kWindowSize);
  put_u32(e, 0); // strings are not UTF-16
  put_u32(e, strings.add(w.name));
  put_u32(e, valid);
  put_u32(e, number(kProperties));
  put_u32(e, string_at(kCaption));
  put_u32(e, number(kStyles));
  put_u32(e, number(kExStyles));
  for (uint32_t v : rect)
    put_u32(e, v);
  put_u32(e, number(kShowState));
  e.append(6 * 4, '\0'); // window handles and information types: none in a file
  put_u32(e, number(kNavigationWidth));
  e.append(4 * 4, '\0'); // the topic pane's rectangle
  put_u32(e, string_at(kToc));
  put_u32(e, string_at(kIndex));
  put_u32(e, string_at(kFile));
  put_u32(e, string_at(kHome));
  put_u32(e, number(kButtons));
  put_u32(e, number(kNavigationClosed));
  put_u32(e, number(kDefaultTab));
  put_u32(e, number(kTabPosition));
  put_u32(e, number(kNotifyId));
  e.append(20, '\0'); // tab order
  put_u32(e, 0);      // history entries
  put_u32(e, string_at(kJump1Text));
  put_u32(e, string_at(kJump2Text));
  put_u32(e, string_at(kJump1Url));
  put_u32(e, string_at(kJump2Url));
  // 172 bytes are written by now, so 24 zeros complete the 196. A field added above must take its
  // bytes from here.
  e.append(kWindowSize - e.size(), '\0'); // minimum size, information types, custom tabs
  return e;
}

} // namespace

// The whole field must be a number: "0x20" gives 32, while "12px", a field with spaces, an empty
// one or one that overflows gives 0.
uint32_t window_number(const std::string &field) {
  std::string_view v = field;
  int base = 10;
  if (v.starts_with("0x") || v.starts_with("0X"))
    v.remove_prefix(2), base = 16;
  uint32_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
  return ec == std::errc() && end == v.data() + v.size() ? n : 0;
}

HelpTables build_help_tables(const SystemInfo &info, const std::vector<HelpTopic> &topics) {
  HelpTables t;
  put_u32(t.system, 3);
  system_entry(t.system, 10, dword(0)); // time stamp: none
  system_entry(t.system, 9, text("HHA Version 4.74.8702"));
  std::string locale;
  put_u32(locale, info.language);
  put_u32(locale, 0); // no double-byte character set
  put_u32(locale, info.full_text_search ? 1 : 0);
  put_u32(locale, 0);     // no keyword links
  put_u32(locale, 0);     // no associative links
  locale.append(8, '\0'); // time stamp
  put_u32(locale, 0);
  put_u32(locale, 0);
  system_entry(t.system, 4, locale);
  if (!info.default_topic.empty())
    system_entry(t.system, 2, text(info.default_topic));
  system_entry(t.system, 3, text(info.title));
  if (!info.default_font.empty())
    system_entry(t.system, 16, text(info.default_font));
  if (!info.contents_file.empty())
    system_entry(t.system, 0, text(info.contents_file));
  if (!info.index_file.empty())
    system_entry(t.system, 1, text(info.index_file));
  // A default window is named only if the project defines windows, since otherwise no window table
  // is written.
  if (!info.default_window.empty() && !info.windows.empty())
    system_entry(t.system, 5, text(info.default_window));
  system_entry(t.system, 6, text(info.compiled_name));
  system_entry(t.system, 7, dword(0)); // no binary index

  StringTable strings;
  // The leading zero byte makes the first URL record start at offset 1.
  t.urlstr.assign(1, '\0');
  uint32_t index = 0;
  for (const HelpTopic &topic : topics) {
    // 341 entries take 4092 bytes, so 4 zeros bring entry 341 to offset 4096. The padding is added
    // only when another entry follows.
    if (index && index % kUrlEntriesPerBlock == 0)
      t.urltbl.append(kBlock - kUrlEntriesPerBlock * 12, '\0');
    // Taken before the two zero fields, so the offset is that of the record; the URL's text begins
    // 8 bytes later.
    uint32_t url_at = static_cast<uint32_t>(t.urlstr.size());
    put_u32(t.urlstr, 0); // no full address
    put_u32(t.urlstr, 0); // no frame name
    t.urlstr += topic.url;
    t.urlstr.push_back('\0');
    uint32_t urltbl_at = static_cast<uint32_t>(t.urltbl.size());
    put_u32(t.urltbl, 0);
    put_u32(t.urltbl, index);
    put_u32(t.urltbl, url_at);
    put_u32(t.topics, 0); // no binary contents entry
    // An untitled topic gets 0xFFFFFFFF in place of an offset into the strings.
    put_u32(t.topics, topic.title.empty() ? 0xFFFFFFFFu : strings.add(topic.title));
    put_u32(t.topics, urltbl_at);
    put_u16(t.topics, topic.in_contents ? 6 : 2);
    put_u16(t.topics, 0);
    ++index;
  }
  if (!info.windows.empty()) {
    // The table starts with the number of entries and the size of one.
    put_u32(t.windows, static_cast<uint32_t>(info.windows.size()));
    put_u32(t.windows, kWindowSize);
    for (const HelpWindow &w : info.windows)
      t.windows += window_entry(w, strings);
  }
  t.strings = strings.take();
  return t;
}

} // namespace quillstone::render::chm
