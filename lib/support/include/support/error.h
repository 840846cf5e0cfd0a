// Recoverable errors as values.
//
// An `Error` carries a one-line message and an optional cause; `Result<T>` is the
// return type of every fallible operation. Errors pass up to the caller unprinted:
//
//   Result<Config> load(path) {
//     auto text = read_file(path);
//     if (!text) return std::unexpected(Error("cannot load config").caused_by(text.error()));
//     ...
//   }
//
// `display()` gives "cannot load config"; `display_chain()` adds the causes under
// "Caused by:".
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kestrine {

class Error {
public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  /// Builds the message with {fmt}.
  template <class... Args> static Error format(fmt::format_string<Args...> f, Args &&...args) {
    return Error(fmt::format(f, std::forward<Args>(args)...));
  }

  /// Returns this error with `cause` as the innermost cause of its chain.
  Error caused_by(Error cause) &&;

  /// The one-line text of this error alone.
  const std::string &display() const { return message_; }
  /// This error and its causes: "msg\n\nCaused by:\n    cause\n    cause2".
  std::string display_chain() const;
  /// The message and its causes on one line: "cannot load config: file not found".
  std::string display_line() const;
  /// The direct cause, or null.
  const Error *cause() const { return cause_.get(); }

private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <class T> using Result = std::expected<T, Error>;

/// Shorthand for `std::unexpected(Error(...))` with {fmt} formatting.
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> f, Args &&...args) {
  return std::unexpected(Error::format(f, std::forward<Args>(args)...));
}

} // namespace kestrine

template <> struct fmt::formatter<kestrine::Error> : fmt::formatter<std::string_view> {
  auto format(const kestrine::Error &e, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(e.display(), ctx);
  }
};
