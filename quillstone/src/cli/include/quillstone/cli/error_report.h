// The report of a failed subcommand, as the program prints it after "Error: ".
//
//   Error("Failed to initialize transform engine") caused by "first", then "second"
//     -> "Failed to initialize transform engine\n\nCaused by:\n    0: first\n    1: second"
//
// One cause is indented by 4 spaces without a number; several are numbered from 0, the
// number right-aligned in 5 columns. Further lines of a message keep the indentation.
#pragma once

#include <string>

#include "support/error.h"

namespace quillstone::cli {

std::string format_error_report(const kestrine::Error &error);

} // namespace quillstone::cli
