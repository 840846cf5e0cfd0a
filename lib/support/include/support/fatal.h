// Stopping the program on a broken invariant.
//
// A broken invariant is a programming error, never a consequence of user input:
//
//   KESTRINE_ASSERT(depth < kMaxDepth, "query stack overflow");
//   if (!ok) kestrine::fatal("finish_node called without start_node");
//
// Both print the one line "internal error: <message> (file:line)" to stderr and end the
// process with status 2 (`kFatalExitStatus`), without running destructors.
#pragma once

#include <source_location>
#include <string_view>

namespace kestrine {

/// The exit status of a program stopped by a broken invariant.
inline constexpr int kFatalExitStatus = 2;

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

/// Stops the program after a fault whose place is no longer known (an exception that
/// ended a thread): logs it, prints "internal error: <message>" and ends with status 2.
[[noreturn]] void fatal_fault(std::string_view message);

} // namespace kestrine

/// Checks `cond` in every build type; stops the program with `message` when false.
#define KESTRINE_ASSERT(cond, message)                                                             \
  do {                                                                                             \
    if (!(cond)) [[unlikely]]                                                                      \
      ::kestrine::fatal(message);                                                                  \
  } while (0)
