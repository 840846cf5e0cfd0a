// Where bars and lines are drawn: a stream that may or may not be a terminal.
//
//   FdTerminal err(STDERR_FILENO);
//   err.is_terminal()   -> false under `2>log`: nothing may be redrawn there
//   err.width()         -> the window's columns, 80 when unknown
//
// `MemoryTerminal` collects what is written, with a width and terminal flag chosen by
// the test.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace progress {

/// The width assumed when a terminal does not say.
inline constexpr size_t kDefaultWidth = 80;

/// The column count of the terminal window of `fd`; none when `fd` is no terminal or
/// the size is unknown.
std::optional<size_t> terminal_width(int fd);

class Terminal {
public:
  virtual ~Terminal() = default;
  /// Whether escape sequences move the cursor here (a bar can be redrawn).
  virtual bool is_terminal() const = 0;
  /// Columns now; asked at each draw, so a resized window is followed.
  virtual size_t width() const = 0;
  /// Writes `text` at once, whole.
  virtual void write(std::string_view text) = 0;
};

/// A file descriptor, typically standard error.
class FdTerminal final : public Terminal {
public:
  explicit FdTerminal(int fd);
  bool is_terminal() const override { return is_terminal_; }
  size_t width() const override;
  void write(std::string_view text) override;

private:
  int fd_;
  bool is_terminal_;
};

/// Keeps everything written in `text`.
class MemoryTerminal final : public Terminal {
public:
  MemoryTerminal(bool is_terminal, size_t width) : is_terminal_(is_terminal), width_(width) {}
  bool is_terminal() const override { return is_terminal_; }
  size_t width() const override { return width_; }
  void write(std::string_view text) override { text_.append(text); }
  const std::string &text() const { return text_; }

private:
  bool is_terminal_;
  size_t width_;
  std::string text_;
};

} // namespace progress
