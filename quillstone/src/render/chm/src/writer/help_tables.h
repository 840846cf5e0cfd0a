// The tables inside a help file that its viewer reads besides the files: the system file
// (#SYSTEM), the topics (#TOPICS) with their titles (#STRINGS) and addresses (#URLTBL,
// #URLSTR), and the windows the project defines (#WINDOWS).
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

// A window of the viewer: the fields of a [WINDOWS] line of the project after "name=",
// each as written (quotes removed), empty when left out.
struct HelpWindow {
  std::string name;
  std::vector<std::string> fields;
};

struct SystemInfo {
  std::string contents_file, index_file, default_topic, title, default_font, compiled_name;
  std::string default_window;
  std::vector<HelpWindow> windows;
  uint32_t language = 0x409;
  bool full_text_search = false;
};

struct HelpTables {
  std::string system, topics, urltbl, urlstr, strings, windows; // windows: empty without any
};

/// A number of a window definition: decimal or "0x" hexadecimal; 0 when it is neither.
uint32_t window_number(const std::string &field);

HelpTables build_help_tables(const SystemInfo &info, const std::vector<HelpTopic> &topics);

} // namespace quillstone::render::chm
