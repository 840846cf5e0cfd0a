// The tables inside a help file that its viewer reads besides the files: the system file
// (#SYSTEM), the topics (#TOPICS) with their titles (#STRINGS) and addresses (#URLTBL,
// #URLSTR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillstone::render::chm {

struct HelpTopic {
  std::string url;   // below the help file's root, without a leading "/"
  std::string title; // empty: none
  bool in_contents = false;
};

struct SystemInfo {
  std::string contents_file, index_file, default_topic, title, default_font, compiled_name;
  uint32_t language = 0x409;
  bool full_text_search = false;
};

struct HelpTables {
  std::string system, topics, urltbl, urlstr, strings;
};

HelpTables build_help_tables(const SystemInfo &info, const std::vector<HelpTopic> &topics);

} // namespace quillstone::render::chm
