#include "channel/scope.h"

#include <system_error>

#include "kestrine/utils/fatal.h"

namespace channel::detail {

std::thread start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    kestrine::fatal(std::string("failed to spawn thread: ") + e.what());
  }
}

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

} // namespace channel::detail
