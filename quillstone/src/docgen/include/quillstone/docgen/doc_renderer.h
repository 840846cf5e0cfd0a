// The renderers' side of a build: what the generator hands every renderer
// (`RenderInput`), the interfaces the HTML and CHM renderers implement, what they give
// back, and the factory through which the generator makes them.
//
//   auto html = renderers.html(Theme::Learn, "/work/docs/Output/Html");
//   Result<HtmlStat> site = (*html)->render(input);
//   site->index_path                   -> "/work/docs/Output/Html/index.html"
//   auto chm = renderers.chm("/work/docs/Output/Chm/Help.chm", (*html)->output_dir());
//   (*chm)->render(site->files, input) -> ChmStat{"/work/docs/Output/Chm/Help.chm", 48213, 2s}
//
// Renderers write only through `RenderInput::fs` (rooted at the HTML output folder) and
// report only through `RenderInput::events`; a page or file that fails is reported as an
// `Error` event and passed over, a failure that stops the output is returned.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/db/unit_walks.h"
#include "support/error.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/docgen_event.h"
#include "quillstone/docgen/interrupt_flag.h"
#include "quillstone/docgen/output_fs.h"
#include "quillstone/docgen/resources.h"
#include "quillstone/docgen/toc_node.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::workspace {
class Workspace;
}

namespace quillstone::docgen {

/// What an HTML renderer reports of the site it wrote.
struct HtmlStat {
  std::string index_path; ///< absolute path of the start page
  Duration elapsed{};
  /// Every file the render put in the output folder (pages, theme files, scripts,
  /// resources, the licence notices), relative to it, each once, in byte order; the CHM
  /// project lists them. The build fills it from its output layer (`ListingFs`), so a
  /// file of an earlier build or of the user is never among them; a renderer leaves it
  /// empty.
  std::vector<std::string> files;
};

/// Everything a build hands its renderers; valid and unchanged for the whole render and
/// read from several threads at once.
struct RenderInput {
  const Toc &toc;                                    ///< titled "Table of Contents"
  const std::vector<SearchIndexEntry> &search_index; ///< empty for the legacy theme
  const workspace::Workspace &workspace;             ///< the project, its folder, its analysis host
  std::shared_ptr<const kestrine::analysis::DocRenderOptions>
      options; ///< learn flag set for the learn theme
  std::shared_ptr<const SymUrls> sym_urls;
  std::shared_ptr<const kestrine::db::MemberMap> base_types;
  std::shared_ptr<const kestrine::db::MemberMap> member_impls;
  const OutputFs &fs;          ///< rooted at the HTML output folder; writes nothing in a dry run
  const EventCallback &events; ///< callable from any thread
  size_t jobs = 1;             ///< page worker threads
  const InterruptFlag *interrupt =
      nullptr; ///< may be null; a set flag ends the render with `canceled()`
  bool dry_run = false;
  /// The parent of the folder that holds the program: the base folder of the program's
  /// own files (the transform engine's stylesheets).
  std::string installation_root;
  /// The files to copy into the site, in order (`collect_resources`); both HTML renderers
  /// copy each with `fs.copy(source, path)`.
  std::span<const Resource> resources{};
};

/// The interface of the two HTML renderers (learn and legacy themes).
class DocRenderer {
public:
  virtual ~DocRenderer() = default;
  /// Writes the whole site through `input.fs`; the error that stopped it otherwise.
  /// Sends CompilingHtml first, CreatedTopic per page written and CreatedHtml at the end.
  virtual kestrine::Result<HtmlStat> render(const RenderInput &input) = 0;
  /// The absolute output folder given at construction.
  virtual const std::string &output_dir() const = 0;
};

/// The interface of the CHM renderer: compiles the pages an HTML renderer wrote.
class HelpRenderer {
public:
  virtual ~HelpRenderer() = default;
  /// `files` are the files the HTML renderer wrote (`HtmlStat::files`). Sends
  /// CompilingChm, CreatedChmProject, CreatedChmContents, one Message per line of the
  /// help compiler and CreatedChm; in a dry run the compiler is not run (size 0).
  virtual kestrine::Result<ChmStat> render(std::span<const std::string> files,
                                           const RenderInput &input) = 0;
  /// Fails when the output file could not be replaced without losing something: it is
  /// one of `inputs` (absolute paths of the files the build reads) or no earlier output
  /// of this kind. Called before anything is written; changes nothing.
  virtual kestrine::Result<void> check_output(std::span<const std::string> inputs) const {
    (void)inputs;
    return {};
  }
};

/// How the generator makes its renderers; either may fail (a renderer this program
/// lacks, a help compiler that cannot be found), which ends the build before anything
/// is rendered.
struct RendererFactory {
  /// The renderer of `theme` writing below the absolute folder `output_dir`.
  std::function<kestrine::Result<std::unique_ptr<DocRenderer>>(manifest::Theme theme,
                                                               std::string output_dir)>
      html;
  /// The renderer compiling `output_file` (absolute) from the pages in `page_folder`.
  std::function<kestrine::Result<std::unique_ptr<HelpRenderer>>(std::string output_file,
                                                                std::string page_folder)>
      chm;
};

} // namespace quillstone::docgen
