/*
 * Draws a progress line in place and redraws it after lines printed above. Setters change the
 * state and go through `draw`, which does nothing off a terminal or after the finish and drops
 * redraws that come too soon. `on_screen_` tells whether a bar line has to be erased before other
 * text is written. `render` only builds the text, measured and cut by the display width functions.
 */
#include "progress/progress_bar.h"

#include <algorithm>

#include <fmt/format.h>

#include "progress/display_width.h"

namespace progress {
namespace {

constexpr std::string_view kClearLine = "\r\x1b[2K";
constexpr auto kMinRedrawInterval = std::chrono::steady_clock::duration(std::chrono::seconds(1)) /
                                    ProgressBar::kMaxRedrawsPerSecond;

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

} // namespace

std::string format_elapsed_precise(std::chrono::steady_clock::duration elapsed) {
  // A clock that runs backwards shows zero instead of negative parts.
  auto secs =
      std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  return fmt::format("{:02}:{:02}:{:02}", secs / 3600, secs / 60 % 60, secs % 60);
}

ProgressBar::ProgressBar(uint64_t length, std::string prefix, std::shared_ptr<Terminal> target,
                         Options options)
    : length_(length), prefix_(std::move(prefix)), target_(std::move(target)),
      options_(std::move(options)) {
  // Must precede the first draw, which computes the elapsed time from it.
  start_ = now();
  draw(true);
}

ProgressBar::~ProgressBar() {
  if (!finished_)
    finish();
}

std::chrono::steady_clock::time_point ProgressBar::now() const {
  return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

void ProgressBar::inc(uint64_t delta) {
  // Compares with the remaining distance, because adding first could overflow: at 90 of 100, a
  // step of 20 gives 100.
  set_position(delta > length_ - std::min(position_, length_) ? length_ : position_ + delta);
}

void ProgressBar::set_position(uint64_t position) {
  position_ = std::min(position, length_);
  draw(false);
}

void ProgressBar::set_message(std::string message) {
  message_ = std::move(message);
  draw(false);
}

void ProgressBar::println(std::string_view text) {
  std::string out;
  if (on_screen_)
    out.append(kClearLine);
  for (size_t pos = 0;;) {
    size_t nl = text.find('\n', pos);
    // Text ending in a line break gets an empty line after it, as the part behind the break is
    // written too.
    out.append(text.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
    out.push_back('\n');
    if (nl == std::string_view::npos)
      break;
    pos = nl + 1;
  }
  // The bar was erased above, so the forced draw puts it on the new line.
  on_screen_ = false;
  target_->write(out);
  draw(true);
}

void ProgressBar::finish_and_clear() {
  if (finished_)
    return;
  position_ = length_;
  finished_ = true;
  if (on_screen_)
    target_->write(kClearLine);
  on_screen_ = false;
}

void ProgressBar::finish() {
  if (finished_)
    return;
  position_ = length_;
  if (target_->is_terminal()) {
    std::string out(kClearLine);
    out.append(render(target_->width()));
    out.push_back('\n');
    target_->write(out);
  }
  finished_ = true;
  on_screen_ = false;
}

std::string ProgressBar::render(size_t width) const {
  const BarLook &look = options_.look;
  // The 128-bit product cannot overflow for large positions. At 33334 of 100000 with 26 columns it
  // gives 8 done characters, then the head and 17 rest characters. A length of 0 shows a full bar.
  size_t filled = length_ == 0 ? look.bar_width
                               : static_cast<size_t>(static_cast<unsigned __int128>(position_) *
                                                     look.bar_width / length_);
  std::string bar(filled, look.done_char);
  if (filled < look.bar_width) {
    bar.push_back(look.head_char);
    bar.append(look.bar_width - filled - 1, look.rest_char);
  }
  std::string line = fmt::format("[{}] {} [{}]", format_elapsed_precise(now() - start_),
                                 look.prefix_style.paint(prefix_, options_.colors), bar);
  if (look.show_message) {
    // The extra column is the blank before the message.
    size_t used = display_width(line) + 1;
    line.push_back(' ');
    if (used < width)
      line.append(cut_to_width(first_line(message_), width - used));
  }
  return cut_to_width(line, width);
}

void ProgressBar::draw(bool force) {
  if (finished_ || !target_->is_terminal())
    return;
  auto t = now();
  // A skipped redraw is not made up for later; the new state shows at the next draw.
  if (!force && on_screen_ && t - last_draw_ < kMinRedrawInterval)
    return;
  last_draw_ = t;
  std::string out(kClearLine);
  out.append(render(target_->width()));
  target_->write(out);
  on_screen_ = true;
}

} // namespace progress
