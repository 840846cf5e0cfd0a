/*
 * Decides whether help is coloured: environment variables are consulted in a fixed order, and the
 * terminal test on fd counts only when none of them settles it.
 */
#include "quillstone/cli/terminal.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace quillstone::cli {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool help_colors_enabled(int fd) {
  const char *force = std::getenv("CLICOLOR_FORCE");
  // Even an empty value forces colour, ahead of NO_COLOR.
  if (force && std::strcmp(force, "0") != 0)
    return true;
  const char *no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  if (no_color && *no_color)
    return false;
  const char *clicolor = std::getenv("CLICOLOR");
  if (clicolor && std::strcmp(clicolor, "0") == 0)
    return false;
  const char *term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0)
    return false;
  return is_terminal(fd);
}

} // namespace quillstone::cli
