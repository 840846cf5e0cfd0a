/*
 * Ends the process on an internal error: flushes the log sink, prints to stderr and leaves through
 * _Exit, which runs no destructors or atexit handlers.
 */
#include "support/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "support/log.h"

namespace kestrine {

void fatal(std::string_view message, std::source_location where) {
  flush_log();
  std::fprintf(stderr, "internal error: %.*s (%s:%u)\n", static_cast<int>(message.size()),
               message.data(), where.file_name(), static_cast<unsigned>(where.line()));
  // _Exit may leave stdio buffers unwritten, hence the explicit flush.
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

void fatal_fault(std::string_view message) {
  log::error("kestrine::fatal", "internal error: {}", message);
  flush_log();
  std::fprintf(stderr, "internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

} // namespace kestrine
