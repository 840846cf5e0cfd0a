#include "help_tables.h"

#include "byte_order.h"

namespace quillstone::render::chm {
namespace {

using namespace bytes;

constexpr uint32_t kBlock = 4096;
constexpr uint32_t kUrlEntriesPerBlock = 341; // 12 bytes each, the block's last 4 unused

void system_entry(std::string &out, uint16_t code, const std::string &data) {
  put_u16(out, code);
  put_u16(out, static_cast<uint32_t>(data.size()));
  out += data;
}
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
    if (need <= kBlock && bytes_.size() / kBlock != (bytes_.size() + need - 1) / kBlock)
      bytes_.resize((bytes_.size() / kBlock + 1) * kBlock, '\0');
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_ += s;
    bytes_.push_back('\0');
    return at;
  }
  std::string take() { return std::move(bytes_); }

private:
  std::string bytes_;
};

} // namespace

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
  system_entry(t.system, 6, text(info.compiled_name));
  system_entry(t.system, 7, dword(0)); // no binary index

  StringTable strings;
  t.urlstr.assign(1, '\0');
  uint32_t index = 0;
  for (const HelpTopic &topic : topics) {
    if (index && index % kUrlEntriesPerBlock == 0)
      t.urltbl.append(kBlock - kUrlEntriesPerBlock * 12, '\0');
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
    put_u32(t.topics, topic.title.empty() ? 0xFFFFFFFFu : strings.add(topic.title));
    put_u32(t.topics, urltbl_at);
    put_u16(t.topics, topic.in_contents ? 6 : 2);
    put_u16(t.topics, 0);
    ++index;
  }
  t.strings = strings.take();
  return t;
}

} // namespace quillstone::render::chm
