/*
 * Starts threads and puts caught exceptions into words. A thread that cannot be created ends the
 * program through fatal, so callers of start_thread have no failure to handle.
 */
#include "channel/scope.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "support/fatal.h"

namespace channel::detail {

std::thread start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error &e) {
    kestrine::fatal(std::string("failed to spawn thread: ") + e.what());
  }
}

std::string current_exception_text() {
  try {
    // Rethrowing lets the handlers below sort the exception by type. With none being handled, a
    // bare throw calls std::terminate.
    throw;
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "exception of type " + current_exception_type();
  }
}

std::string current_exception_type() {
  const std::type_info *type = abi::__cxa_current_exception_type();
  if (!type)
    return "unknown";
  int status = 0;
  // The demangler returns a malloc buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void *)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

} // namespace channel::detail
