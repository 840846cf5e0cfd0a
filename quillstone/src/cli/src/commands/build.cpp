// `quillstone build`: the documentation of a documentation project, with the renderers
// this program has: the learn theme. The legacy theme and the CHM compiler are not part
// of it yet: making one fails with a line naming it, and the build ends with that error.
#include "kestrine/parser/parse_queries.h"
#include "quillstone/cli/build_frame.h"
#include "quillstone/cli/commands.h"
#include "quillstone/cli/parse.h"
#include "quillstone/render/html_new/html_new_renderer.h"

namespace quillstone::cli::build {
namespace {

docgen::RendererFactory available_renderers() {
  return {
      .html = [](Theme theme, std::string output_dir) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        if (theme == Theme::Learn) {
          render::html_new::LearnRendererOptions options;
          options.version = std::string(kProductVersion);
          return std::make_unique<render::html_new::HtmlNewRenderer>(std::move(output_dir), std::move(options));
        }
        return kestrine::fail("The HTML renderer of the {} theme is not available in this build",
                              theme == Theme::Learn ? "learn" : "legacy");
      },
      .chm = [](std::string, std::string) -> kestrine::Result<std::unique_ptr<docgen::HelpRenderer>> {
        return kestrine::fail("The CHM renderer is not available in this build");
      },
  };
}

} // namespace

kestrine::Result<void> run(BuildCmd cmd) {
  kestrine::install_unit_parser();
  return run_with_renderers(std::move(cmd), available_renderers());
}

} // namespace quillstone::cli::build
