// What the console can show: whether a stream is a terminal and whether the parser's
// help and error texts may use colours there.
//
//   help_colors_enabled(STDERR_FILENO)  // false with NO_COLOR=1 unless CLICOLOR_FORCE is set
#pragma once

namespace quillstone::cli {

/// Whether the file descriptor refers to a terminal.
bool is_terminal(int fd);

/// Colours for the command-line parser on `fd`: CLICOLOR_FORCE (set, not "0") forces
/// them; otherwise NO_COLOR (set, not empty) or CLICOLOR "0" turns them off; otherwise
/// they follow `is_terminal` (and TERM is not "dumb").
bool help_colors_enabled(int fd);

} // namespace quillstone::cli
