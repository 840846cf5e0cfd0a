// Our HTML Help compiler: reads an HTML Help project (.hhp) and writes the compiled help
// file (.chm) itself, with the pages and other files the project lists, the contents
// file, the system, topic, URL and string tables a viewer reads, and the full-text index.
//
//   auto project = parse_help_project(hhp_text);   // [OPTIONS] and [Files]
//   auto chm = compile_help_file(*project, "/docs/Html", on_line, 8);
//     -> the bytes of the help file; lines such as "Warning: ... left out" go to on_line
//
// The files are the [Files] entries ("\" read as "/"), the default topic and every page
// the contents file names (entities decoded, anchors and links to other protocols left
// out), each once, and the contents and index files; a file that cannot be read is left
// out with a warning. Nothing else of the folder is looked at. Every page (.htm, .html)
// is a topic, in the directory's order, with its title and its words in the full-text
// index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace quillstone::render::chm {

struct HelpProject {
  std::string compiled_file;
  std::string contents_file;
  std::string index_file;
  std::string default_topic;
  std::string title;
  std::string default_font;
  std::string default_window;
  uint32_t language = 0x409;
  /// The [WINDOWS] definitions: each name, and the fields after "name=" as written,
  /// quotes removed ("[100,100,1124,868]" is one field).
  std::vector<std::pair<std::string, std::vector<std::string>>> windows;
  std::vector<std::string> files;
};

/// The project's options and files; "The project names no compiled file" without
/// "Compiled File=", and "Language=<v> is no language identifier" for a value that is
/// no number.
kestrine::Result<HelpProject> parse_help_project(std::string_view text);

/// The pages that a contents (sitemap) file names in its "Local" parameters, in order,
/// each once, without anchors; links to other protocols are left out.
std::vector<std::string> sitemap_pages(std::string_view sitemap);

/// The text of a page's <title> element, as written (entities kept); empty without one.
std::string page_title(std::string_view page);

kestrine::Result<std::string>
compile_help_file(const HelpProject &project, const std::string &project_folder,
                  const std::function<void(std::string_view)> &on_line, unsigned threads);

} // namespace quillstone::render::chm
