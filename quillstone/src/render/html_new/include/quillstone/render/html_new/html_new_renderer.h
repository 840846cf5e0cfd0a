// The learn theme's renderer: one static site per HTML output of a build.
//
//   HtmlNewRenderer r("/work/docs/Output/Html", {.version = "6.2.0.1027"});
//   Result<HtmlStat> site = r.render(input);
//   // writes index.html and one page per TOC node with a URL, toc/toc-packages.js,
//   // toc/<unit>.js, toc/search-index.js, static/css/learn.css,
//   // static/js/index-learn.js, a copy of each of `input.resources` at its path
//   // (resources/shape.png) and THIRD-PARTY-LICENSES.txt
//
// Everything goes through `input.fs` (nothing is written in a dry run) and every report
// through `input.events`; the build lists what was written (`HtmlStat::files`). A file or page that
// fails is reported as an Error event and passed over; the render fails only when the templates
// cannot be set up, the output folder cannot be made, a theme file's folder cannot be made, or on
// cancellation. A resource whose path would leave the output folder is not copied and is reported
// ("Failed to copy file from <source> to <destination>." caused by "Output path leaves
// the output folder: ../x.png"). The TOC scripts and the search index are written on a
// thread of their own while the theme files, the resources and the pages are written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/render/embedded_file.h"
#include "quillstone/render/html_new/page_workers.h"

namespace quillstone::render::html_new {

/// The folder below the output folder that holds the theme files.
inline constexpr std::string_view kStaticFolder = "static";
/// Initial size of the buffer the TOC scripts are rendered into.
inline constexpr size_t kTocBufferBytes = 4096;

struct LearnRendererOptions {
  std::string version; ///< the program's version, the templates' `quillstone_version`
  /// The text of a stored page template by name; tests put their own templates here.
  std::function<kestrine::Result<std::string>(std::string_view name)> template_text;
  /// Called before each page is built (tests raise faults here).
  std::function<void(const PageJob &)> before_page;
};

class HtmlNewRenderer final : public docgen::DocRenderer {
public:
  /// `output_dir` is absolute; it need not exist yet.
  HtmlNewRenderer(std::string output_dir, LearnRendererOptions options);
  kestrine::Result<docgen::HtmlStat> render(const docgen::RenderInput &input) override;
  const std::string &output_dir() const override { return output_dir_; }
  /// The theme files, relative to the static folder, in table order.
  const std::vector<std::string> &assets() const { return assets_; }

private:
  std::vector<std::string> assets_;
  std::string output_dir_;
  LearnRendererOptions options_;
};

} // namespace quillstone::render::html_new
