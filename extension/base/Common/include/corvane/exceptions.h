// The extension's exceptions.
//
// Inside the extension an error is an exception of this hierarchy; each command, request
// and task boundary catches it and logs it. `ToString` is the text a log line or a
// message box shows: the message, and for an aggregate each inner exception after it.
//
//   throw EArgumentOutOfRangeException("Invalid Timeout value");
//   catch (const Exception& e) { LogError("Main", "{}", e.ToString()); }
//
// A `kestrine::Error` from the libraries below becomes `Exception` at that seam
// (`RaiseIfError`).
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "support/error.h"

namespace corvane {

/// The base of every exception the extension raises.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char *what() const noexcept override { return message_.c_str(); }
  const std::string &Message() const { return message_; }
  /// The text form of the exception; the message unless a subclass adds to it.
  virtual std::string ToString() const { return message_; }

private:
  std::string message_;
};

#define CORVANE_EXCEPTION(name, base)                                                              \
  class name : public base {                                                                       \
  public:                                                                                          \
    using base::base;                                                                              \
  };

CORVANE_EXCEPTION(EArgumentException, Exception)
CORVANE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
CORVANE_EXCEPTION(EArgumentNilException, EArgumentException)
CORVANE_EXCEPTION(EInvalidOpException, Exception)
CORVANE_EXCEPTION(EAssertionFailed, Exception)
/// A service or interface asked for is not offered.
CORVANE_EXCEPTION(EIntfCastError, Exception)
CORVANE_EXCEPTION(EInOutError, Exception)
/// A text that does not convert to the value asked for ("'x' is not a valid integer value").
CORVANE_EXCEPTION(EConvertError, Exception)
#undef CORVANE_EXCEPTION

/// A failed call of the operating system: the message is its own reason, `ErrorCode` the
/// call's `errno` (0 when none was given).
class EOSError : public Exception {
public:
  explicit EOSError(std::string message, int error_code = 0)
      : Exception(std::move(message)), error_code_(error_code) {}
  int ErrorCode() const { return error_code_; }

private:
  int error_code_;
};

/// The text form of any exception: `ToString` of ours, `what()` of others.
std::string ExceptionText(const std::exception_ptr &error);

/// Throws `Exception` with the error's one-line text.
void RaiseError(const kestrine::Error &error);

/// The value, or the error thrown as `Exception`.
template <class T> T RaiseIfError(kestrine::Result<T> result) {
  if (!result)
    RaiseError(result.error());
  if constexpr (!std::is_void_v<T>)
    return std::move(*result);
}

} // namespace corvane
