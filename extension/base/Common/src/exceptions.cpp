/*
 * Turns a stored exception into text by rethrowing it and catching Exception before
 * std::exception, and raises a kestrine error as an Exception.
 */
#include "corvane/exceptions.h"

namespace corvane {

std::string ExceptionText(const std::exception_ptr &error) {
  if (!error)
    return {};
  try {
    std::rethrow_exception(error);
  } catch (const Exception &e) {
    return e.ToString();
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

void RaiseError(const kestrine::Error &error) { throw Exception(error.display_line()); }

} // namespace corvane
