// The classic theme's renderer: a frame-set site per HTML output whose theme is legacy.
//
//   HtmlRenderer r("/work/docs/Output/Html");
//   Result<HtmlStat> site = r.render(input);
//   // writes index.html (the frame set), toc.html (the navigation frame), toc.js (the
//   // tree as tocData), the 173 files below themes/legacy/, the resources, and one page
//   // per TOC node with a page of its own: its topic XML through the page stylesheet
//
// Everything goes through `input.fs` (the build lists what was written: `HtmlStat::files`)
// and every report through `input.events`; the files
// besides the pages are written while the pages are made. A page
// that fails is one Error line and is passed over; the render fails when the output
// folder, toc.js, toc.html, index.html, a theme file or a resource cannot be written,
// when the stylesheets cannot be loaded, or on cancellation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/content/page_jobs.h"
#include "template_handlebars/environment.h"

namespace quillstone::render::html {

/// The log target of the classic renderer.
inline constexpr std::string_view kHtmlLogTarget = "quillstone::render::html";
/// Initial size of the buffer "toc.js" is written into.
inline constexpr size_t kTocScriptBufferBytes = 4096;

struct HtmlRendererOptions {
  /// Called before each page is rendered (tests raise faults here).
  std::function<void(const PageJob &)> before_page;
  /// The page stylesheet's text instead of the program's (tests make transforms fail).
  std::optional<std::string> page_stylesheet;
};

class HtmlRenderer final : public docgen::DocRenderer {
public:
  /// `output_dir` is absolute; it need not exist yet.
  explicit HtmlRenderer(std::string output_dir, HtmlRendererOptions options = {});
  kestrine::Result<docgen::HtmlStat> render(const docgen::RenderInput &input) override;
  const std::string &output_dir() const override { return output_dir_; }
  /// The theme files, relative to "themes/legacy", in table order.
  const std::vector<std::string> &assets() const { return assets_; }

private:
  std::vector<std::string> assets_;
  std::string output_dir_;
  template_handlebars::Environment templates_;
  HtmlRendererOptions options_;
};

/// Sends one job per page file, depth first and a node before its children: the index
/// node, packages (their main unit's symbol), units and symbols. A group node (kind 3)
/// hides itself and all below it; member entries (kind 5), nodes without a url, urls with
/// an anchor and urls another job already claimed make no job but are descended into.
std::vector<PageJob> legacy_page_jobs(const std::vector<docgen::TocNode> &nodes,
                                      kestrine::db::Database &db);

} // namespace quillstone::render::html
