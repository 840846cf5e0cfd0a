// `quillstone build`: the documentation of a documentation project, with the renderers
// this program has: the learn and the legacy (classic) themes, and the CHM output over the
// pages of either.
#include "kestrine/parser/parse_queries.h"
#include "quillstone/cli/build_frame.h"
#include "quillstone/cli/commands.h"
#include "quillstone/cli/parse.h"
#include "quillstone/render/chm/chm_renderer.h"
#include "quillstone/render/html/html_renderer.h"
#include "quillstone/render/html_new/html_new_renderer.h"

namespace quillstone::cli::build {
namespace {

docgen::RendererFactory available_renderers() {
  return {
      .html = [](Theme theme,
                 std::string output_dir) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        if (theme == Theme::Learn) {
          render::html_new::LearnRendererOptions options;
          options.version = std::string(kProductVersion);
          return std::make_unique<render::html_new::HtmlNewRenderer>(std::move(output_dir),
                                                                     std::move(options));
        }
        return std::make_unique<render::html::HtmlRenderer>(std::move(output_dir));
      },
      .chm = [](std::string output_file, std::string page_folder)
          -> kestrine::Result<std::unique_ptr<docgen::HelpRenderer>> {
        return std::make_unique<render::chm::ChmRenderer>(std::move(output_file),
                                                          std::move(page_folder));
      },
  };
}

} // namespace

kestrine::Result<void> run(BuildCmd cmd) {
  return run_with_renderers(std::move(cmd), available_renderers());
}

} // namespace quillstone::cli::build
