// The result of one build: per output, not built, built (its statistics) or failed.
//
//   BuildStats stats{.html = HtmlStat{"/docs/Html/index.html", 2s, {"static/css/learn.css"}}};
//   stats.output_path(/*chm=*/false) -> "/docs/Html/index.html"
//   stats.output_path(/*chm=*/true)  -> none (not built)
//   describe(stats) -> BuildStats { html: Some(Ok(HtmlStat { index_path: "/docs/Html/index.html",
//                      elapsed: 2s, files: ["static/css/learn.css"] })), chm: None }
//
// A failed output does not fail the build as a whole; the command decides what it means.
#pragma once

#include <optional>
#include <string>

#include "support/error.h"
#include "quillstone/docgen/doc_renderer.h"

namespace quillstone::docgen {

struct BuildStats {
  std::optional<kestrine::Result<HtmlStat>> html; ///< none: not built
  std::optional<kestrine::Result<ChmStat>> chm;   ///< none: not built

  /// The file a user opens: the site's start page, or with `chm` the compiled file;
  /// none when that output was not built or failed.
  std::optional<std::string> output_path(bool chm) const;
  /// The first failure, HTML's before CHM's; null when none failed.
  const kestrine::Error *failure() const;
};

/// Debug form, the members in the order html, chm; durations in whole milliseconds.
std::string describe(const BuildStats &stats);

} // namespace quillstone::docgen
