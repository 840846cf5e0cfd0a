// Showing generated documentation to the user: the start page of a site or a compiled
// help file, handed to the desktop's viewer.
//
//   show_output_file("/work/docs/Output/Html/index.html")  // xdg-open shows it
//   show_output_file("/work/docs/Output/Html/missing.html") -> "File not found: /work/..."
//   show_output_file("/work/docs/Api.qsproj") -> "Not an HTML or CHM file: /work/docs/Api.qsproj"
//
// Only files this program writes are shown: an existing regular file whose extension is
// "html" or "chm" (in any case); anything else is refused before a viewer starts.
#pragma once

#include <string_view>

#include "support/error.h"

namespace quillstone::cli {

/// Opens `path` (absolute) with the default application and waits for the opener (not
/// for the viewer). Fails with "File not found: <path>", "Not a file: <path>", "Not an
/// HTML or CHM file: <path>", or "Failed to open <path>" above the opener's error.
kestrine::Result<void> show_output_file(std::string_view path);

} // namespace quillstone::cli
