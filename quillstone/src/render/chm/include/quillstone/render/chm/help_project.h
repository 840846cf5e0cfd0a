// The two files an HTML Help compiler reads: the project file (hhp, an INI file) and the
// contents file (hhc, the HTML Help sitemap of the table of contents), made from the
// three templates of the CHM output.
//
//   project_file_names("/docs/Output/Chm/Help.chm", "/docs/Output/Html")
//     -> {"/docs/Output/Html/Help.hhp", "/docs/Output/Html/Help.hhc"}
//   HelpTemplates templates;
//   templates.project(project_data("R&D", "/docs/Output/Chm/Help.chm", "Help.hhc",
//                                  "index.html", {"static/css/learn.css"}))
//     -> "[OPTIONS]\r\n...Title=R&D\r\n...[Files]\r\nstatic/css/learn.css\r\n\r\n[INFOTYPES]\r\n"
//   templates.contents(toc)
//     -> "<!DOCTYPE HTML ...>\r\n...<param name=\"Name\" value=\"R&amp;D\">..."
//
// The project file is no HTML, so its values are written as they are (`{{{x}}}`), and
// the window's caption has its double quotes made single (`windowTitle`); the contents
// file is HTML and its values are escaped (`{{x}}`). A value of the project file that holds a line
// break is refused, since it would add lines to the INI file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/docgen/toc_node.h"
#include "template_handlebars/environment.h"

namespace quillstone::render::chm {

/// The project file's template: 29 lines ending in CR LF, every value in
/// triple braces, the window's caption (line 22) from `windowTitle` (689 bytes).
extern const std::string_view kHhpTemplate;
/// The contents file's template, the HTML Help sitemap (384 bytes).
extern const std::string_view kHhcTemplate;
/// One node of the contents, called recursively (277 bytes, no final line end).
extern const std::string_view kTocTemplate;

inline constexpr std::string_view kDefaultFont = "Segoe UI,9,0";
/// The language identifier 1033 (English, United States) as the project file writes it.
inline constexpr std::string_view kLanguage = "0x409";

/// Where the project and contents files of `output_file` go.
struct ProjectFileNames {
  std::string project;  ///< page folder + the output file's name with the extension "hhp"
  std::string contents; ///< `project` with the extension "hhc"
};

/// Both names in `page_folder` (joined with "/"): the file name of `output_file` with
/// its extension replaced by "hhp" (appended when it has none), and the same with
/// "hhc". Text only; "Help" gives "Help.hhp".
ProjectFileNames project_file_names(std::string_view output_file, std::string_view page_folder);

/// The first node with a url, depth first in document order (a node before its
/// children, its children before its next sibling); null when none has one. An empty
/// url counts as none.
const docgen::TocNode *find_first_toc_node_with_url(std::span<const docgen::TocNode> nodes);

/// The data of the project file: title, compiledFile, contentsFile, defaultTopic,
/// defaultFont, language and files, in this order, then windowTitle: the title with each
/// double quote written as a single quote (the caption is a quoted field of the
/// [WINDOWS] line, which the compilers split at every double quote). Fails with "The
/// CHM project file cannot hold a line break (<what> <value, quoted>)" when the title, a
/// path or a file holds CR or LF.
kestrine::Result<template_handlebars::Json>
project_data(std::string_view title, std::string_view compiled_file, std::string_view contents_file,
             std::string_view default_topic, std::span<const std::string> files);

/// The template registry of the CHM output: "hhp", "hhc", "toc" and the shared helpers
/// `generator` and `relative_path`. Built once; rendering is const and thread-safe.
class HelpTemplates {
public:
  /// Compiles the three templates; a template that does not compile stops the program.
  HelpTemplates();

  /// The project file for `data` (from `project_data`); the engine's render error.
  kestrine::Result<std::string> project(const template_handlebars::Json &data) const;
  /// The contents file of `toc` (its nodes; the title is not shown); the engine's
  /// render error.
  kestrine::Result<std::string> contents(const docgen::Toc &toc) const;

  const template_handlebars::Environment &environment() const { return env_; }

private:
  template_handlebars::Environment env_;
};

} // namespace quillstone::render::chm
