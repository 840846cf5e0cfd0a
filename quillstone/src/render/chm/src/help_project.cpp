/*
 * Produces the text of the two input files of the help compiler, the project (.hhp) and the
 * contents (.hhc), from Handlebars templates. The caller first derives the file names and picks
 * the default topic, then builds the project's data, which is where values that would break the
 * line format are refused. The contents are rendered straight from the table of contents, with a
 * partial that calls itself for nested nodes. The templates are registered once, when
 * HelpTemplates is constructed, and rendering does not change them.
 */
#include "quillstone/render/chm/help_project.h"

#include <algorithm>

#include "support/fatal.h"
#include "support/path_join.h"
#include "quillstone/render/template_helpers.h"

namespace quillstone::render::chm {

using template_handlebars::Json;

// Adjacent string literals are joined, so this can stand between the pieces of a template; the
// macro is removed again after the last one.
#define CRLF "\r\n"

// The project file `hhp`, line by line; values in triple braces (an INI file), and the
// window's caption from `windowTitle`, a quoted field that cannot hold a double quote.
const std::string_view kHhpTemplate =
    "[OPTIONS]" CRLF "Auto Index=Yes" CRLF "Binary Index=Yes" CRLF "Binary TOC=No" CRLF
    "Compatibility=1.1 or later" CRLF "Compiled File={{{compiledFile}}}" CRLF
    "Contents File={{{contentsFile}}}" CRLF "Create CHI file=No" CRLF
    "Default Font={{{defaultFont}}}" CRLF "Default Topic={{{defaultTopic}}}" CRLF
    "Default Window=Main" CRLF "Display compile notes=No" CRLF "Display compile progress=Yes" CRLF
    "Error log file=" CRLF "Full text search stop list file=" CRLF "Full-text search=Yes" CRLF
    "Index File={{{indexFile}}}" CRLF "Language={{{language}}}" CRLF "Title={{{title}}}" CRLF CRLF
    "[WINDOWS]" CRLF "Main=\"{{{windowTitle}}}\",\"{{{contentsFile}}}\",\"{{{indexFile}}}\",\"{{{"
    "defaultTopic}}}\",,,,,\"0x42520\",0x61520,400,"
    "0x386e,[100,100,1124,868],,,,,,,0" CRLF CRLF "[Files]" CRLF "{{#each files}}" CRLF
    "{{{this}}}" CRLF "{{/each}}" CRLF CRLF "[INFOTYPES]" CRLF;

// The contents file `hhc`: the sitemap's head, then one `toc` per top node.
const std::string_view kHhcTemplate =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">" CRLF "<HTML>" CRLF "<HEAD>" CRLF
    "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">" CRLF
    "<!-- Sitemap 1.0 -->" CRLF "</HEAD>" CRLF "<BODY>" CRLF
    "    <OBJECT type=\"text/site properties\">" CRLF
    "      <param name=\"Window Styles\" value=\"0x800227\">" CRLF "    </OBJECT>" CRLF
    "    <UL>" CRLF "      {{~#each nodes}}" CRLF "      {{> toc}}" CRLF "      {{~/each}}" CRLF
    "    </UL>" CRLF "</BODY>" CRLF "</HTML>" CRLF;

// One node of the contents `toc`, its children nested; no line end after the last line.
const std::string_view kTocTemplate =
    "<LI> <OBJECT type=\"text/sitemap\">" CRLF "    <param name=\"Name\" value=\"{{title}}\">" CRLF
    "    {{#if url}}" CRLF "    <param name=\"Local\" value=\"{{url}}\">" CRLF "    {{/if}}" CRLF
    "    </OBJECT>" CRLF "{{#if children}}" CRLF "    <UL>" CRLF "        {{#each children}}" CRLF
    "        {{> toc}}" CRLF "        {{/each}}" CRLF "    </UL>" CRLF "{{/if}}";

#undef CRLF

namespace {

// Splits at either kind of slash, so "C:\out\a.chm" and "out/a.chm" both give "a.chm".
std::string_view file_name_of(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The project file holds one entry per line and its values are not escaped, so a line break inside
// a value would start a new entry.
kestrine::Result<void> no_line_break(std::string_view what, std::string_view value) {
  if (value.find_first_of("\r\n") == std::string_view::npos)
    return {};
  return kestrine::fail("The CHM project file cannot hold a line break ({} {:?})", what, value);
}

} // namespace

// Only the last extension is dropped: "out/help.v2.chm" with the page folder "site" gives the base
// "help.v2" in "site", and from it "help.v2.hhp" and "help.v2.hhc".
ProjectFileNames project_file_names(std::string_view output_file, std::string_view page_folder) {
  std::string_view name = file_name_of(output_file);
  size_t dot = name.rfind('.');
  // A leading dot starts a name, not an extension (".chm" has none).
  if (dot != std::string_view::npos && dot > 0)
    name = name.substr(0, dot);
  std::string base = kestrine::join_path(page_folder, name);
  return {base + ".hhp", base + ".hhc"};
}

// Searches depth first, in reading order: a node, then its children, then its next sibling. An
// empty URL counts as none. The result points into the caller's nodes and is valid only as long as
// they are.
const docgen::TocNode *find_first_toc_node_with_url(std::span<const docgen::TocNode> nodes) {
  for (const docgen::TocNode &node : nodes) {
    if (node.url && !node.url->empty())
      return &node;
    if (const docgen::TocNode *found = find_first_toc_node_with_url(node.children))
      return found;
  }
  return nullptr;
}

// Checks all the values before building anything, so the data it returns holds no line break. The
// names in `files` keep their order and any duplicates.
kestrine::Result<Json> project_data(std::string_view title, std::string_view compiled_file,
                                    std::string_view contents_file, std::string_view default_topic,
                                    std::span<const std::string> files) {
  for (auto [what, value] : {std::pair{"title", title},
                             {"compiled file", compiled_file},
                             {"contents file", contents_file},
                             {"default topic", default_topic}}) {
    if (auto ok = no_line_break(what, value); !ok)
      return std::unexpected(ok.error());
  }
  for (const std::string &file : files) {
    if (auto ok = no_line_break("file", file); !ok)
      return std::unexpected(ok.error());
  }
  Json data = Json::object();
  data["title"] = title;
  data["compiledFile"] = compiled_file;
  data["contentsFile"] = contents_file;
  data["defaultTopic"] = default_topic;
  data["defaultFont"] = kDefaultFont;
  data["language"] = kLanguage;
  data["files"] = Json::array();
  for (const std::string &file : files)
    data["files"].push_back(file);
  // The caption stands between double quotes in the window's line, so a quote inside it would end
  // the field early: Say "Hi" becomes Say 'Hi'. The plain title keeps its quotes, since its own
  // line has none around it.
  std::string caption(title);
  std::replace(caption.begin(), caption.end(), '"', '\'');
  data["windowTitle"] = std::move(caption);
  return data;
}

// The template texts are constants of the program, so one that cannot be added is a programming
// error and ends the process instead of being returned.
HelpTemplates::HelpTemplates() {
  add_shared_helpers(env_);
  // All three go into the same environment because "hhc" includes "toc" by name, and "toc"
  // includes itself.
  for (auto [name, text] :
       {std::pair{"hhp", kHhpTemplate}, {"hhc", kHhcTemplate}, {"toc", kTocTemplate}}) {
    auto added = env_.add_template(name, text);
    if (!added)
      kestrine::fatal(added.error().display());
  }
}

kestrine::Result<std::string> HelpTemplates::project(const Json &data) const {
  return env_.render("hhp", data);
}

kestrine::Result<std::string> HelpTemplates::contents(const docgen::Toc &toc) const {
  return env_.render("hhc", docgen::toc_json(toc));
}

} // namespace quillstone::render::chm
