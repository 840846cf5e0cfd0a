// A one-line progress bar at the bottom of a terminal, with lines printed above it.
//
//   [00:00:07] Checking [=========>                ] TObjectList.Create
//   elapsed    prefix    bar (26 columns)             message, cut to the window
//
//   ProgressBar bar(100000, "Checking", terminal, {});
//   bar.println("    Checking /docs/Api.qsproj");   // above the bar; the bar is redrawn
//   bar.inc(33334);                                 // redrawn at most 20 times a second
//   bar.finish_and_clear();                         // the bar leaves the terminal
//
// Only a terminal gets the bar. Anywhere else (a pipe, a file) nothing is drawn and
// `println` writes its lines plainly, so logs keep them. Not thread-safe: one thread
// owns the bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "progress/style.h"
#include "progress/terminal.h"

namespace progress {

/// The parts of the bar's line.
struct BarLook {
  size_t bar_width = 26;
  /// Whether the message follows the bar, taking the rest of the line.
  bool show_message = true;
  Style prefix_style;
  /// Done part, head, rest.
  char done_char = '=';
  char head_char = '>';
  char rest_char = ' ';
};

class ProgressBar {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr unsigned kMaxRedrawsPerSecond = 20;

  struct Options {
    BarLook look;
    bool colors = false; // paint the prefix with its style
    Clock clock;         // steady_clock::now when empty
  };

  /// A bar at 0 of `length` ticks, drawn at once on `target` when it is a terminal.
  ProgressBar(uint64_t length, std::string prefix, std::shared_ptr<Terminal> target,
              Options options);
  /// A bar never finished is finished (`finish`): it stays in its final state.
  ~ProgressBar();
  ProgressBar(const ProgressBar &) = delete;
  ProgressBar &operator=(const ProgressBar &) = delete;

  /// Moves the position, never past the length. Redraws when the last draw is at
  /// least 1/20 s old.
  void inc(uint64_t delta);
  void set_position(uint64_t position);
  /// The text after the bar; only its first line is shown.
  void set_message(std::string message);

  /// Writes `text` (each of its lines, then a line break) above the bar, which is
  /// redrawn below at once. Without a bar on screen the text is written plainly.
  void println(std::string_view text);

  /// Sets the position to the length and removes the bar; it is not drawn again.
  void finish_and_clear();
  /// Sets the position to the length and leaves the bar on screen in that state; it is
  /// not drawn again.
  void finish();

  uint64_t position() const { return position_; }
  uint64_t length() const { return length_; }
  const std::string &message() const { return message_; }

  /// The bar's line for a window of `width` columns, cut to it.
  std::string render(size_t width) const;

private:
  void draw(bool force);
  std::chrono::steady_clock::time_point now() const;

  uint64_t length_;
  uint64_t position_ = 0;
  std::string prefix_;
  std::string message_;
  std::shared_ptr<Terminal> target_;
  Options options_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
  bool on_screen_ = false; // the cursor stands at the end of the drawn bar line
  bool finished_ = false;
};

/// "HH:MM:SS", each part at least two digits.
std::string format_elapsed_precise(std::chrono::steady_clock::duration elapsed);

} // namespace progress
