// The CHM output: writes the HTML Help project and contents files beside the pages that
// the HTML renderer of the same build wrote, runs the help compiler on them and reports
// the compiled file. The project's [Files] section lists the files that build wrote
// (`HtmlStat::files`), so the CHM holds them and no other file of the page folder.
//
//   ChmRenderer chm("/docs/Output/Chm/Help.chm", "/docs/Output/Html");
//   chm.render(site.files, input)
//     -> ChmStat{"/docs/Output/Chm/Help.chm", 48213, 2s}, after the events
//        Compiling "CHM documentation", Created "CHM project file /docs/Output/Html/Help.hhp",
//        Created "CHM contents file /docs/Output/Html/Help.hhc", one message per line of
//        the compiler, Created "/docs/Output/Chm/Help.chm (47.08 KiB) in 2 seconds"
//
// The compiler is `QUILLSTONE_HHC_TOOL` when set, else HTML Help Workshop's from the
// registry, else our wrapper below the installation root (`help_compiler.h`). The
// project and contents files are written through the build's output layer (so a dry
// run writes nothing and runs no compiler); the compiler writes the CHM file itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrine/platform/registry.h"
#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/render/chm/help_project.h"

namespace quillstone::render::chm {

/// What the CHM output uses of a build: `RenderInput` without the workspace.
struct ChmInput {
  const docgen::Toc &toc;
  std::string_view title;     ///< the documentation project's title
  const docgen::OutputFs &fs; ///< the build's output layer (rooted at the page folder)
  const docgen::EventCallback &events;
  const docgen::InterruptFlag *interrupt = nullptr;
  bool dry_run = false;
  std::string_view installation_root; ///< where the bundled compiler is looked for
  /// The value of `QUILLSTONE_HHC_TOOL`; `render` reads it from the environment.
  std::optional<std::string> hhc_tool;
  /// Where HTML Help Workshop is looked up; null for the process registry.
  const kestrine::platform::Registry *registry = nullptr;
};

class ChmRenderer final : public docgen::HelpRenderer {
public:
  /// `output_file`: absolute path of the CHM file; `page_folder`: the absolute folder of
  /// the HTML pages, where the project and contents files go. Compiles the templates.
  ChmRenderer(std::string output_file, std::string page_folder);

  /// The whole CHM output of a build over `files` (every file of the site, relative to
  /// the page folder) and `input`'s table of contents, project title, output layer,
  /// events, interrupt flag and dry-run flag.
  kestrine::Result<docgen::ChmStat> render(std::span<const std::string> files,
                                           const docgen::RenderInput &input) override;
  /// Refuses an output file that is one of `inputs` (the files the build reads), a
  /// folder, or a file that is not a CHM file (`check_output_file`); reads only.
  kestrine::Result<void> check_output(std::span<const std::string> inputs) const override;
  /// The same over the parts of a build it uses. The compiled file replaces an earlier
  /// one only when the compiler succeeded and wrote an HTML Help file; on any failure
  /// the earlier file (or none) is left at the output's name.
  kestrine::Result<docgen::ChmStat> render(std::span<const std::string> files,
                                           const ChmInput &input) const;

  const std::string &output_file() const { return output_file_; }
  const std::string &page_folder() const { return page_folder_; }
  const HelpTemplates &templates() const { return templates_; }

private:
  std::string output_file_;
  std::string page_folder_;
  HelpTemplates templates_;
};

} // namespace quillstone::render::chm
