// Stopping the program on a broken invariant.
//
// A broken invariant is a programming error, never a consequence of user input:
//
//   KESTRINE_ASSERT(depth < kMaxDepth, "query stack overflow");
//   if (!ok) kestrine::fatal("finish_node called without start_node");
//
// Both print "internal error: <message> (file:line)" to stderr and abort.
#pragma once

#include <source_location>
#include <string_view>

namespace kestrine {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

} // namespace kestrine

/// Checks `cond` in every build type; stops the program with `message` when false.
#define KESTRINE_ASSERT(cond, message)                                                   \
  do {                                                                                   \
    if (!(cond)) [[unlikely]]                                                            \
      ::kestrine::fatal(message);                                                        \
  } while (0)
