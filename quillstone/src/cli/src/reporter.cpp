/*
 * Shows documentation events to the user, either through a progress bar with status lines above it
 * or, without a bar, as plain warnings and errors. The constructor decides which by creating
 * `bar_` or leaving it null, and `report` branches on that for each event. With a bar, a visitor
 * picks the style for each kind of event and moves the bar through phases, each of which spreads a
 * fixed number of ticks over its items. A flag shared by the print methods tracks whether the last
 * line was a warning, which controls the spacing.
 */
#include "quillstone/cli/reporter.h"

#include <unistd.h>

#include <fmt/format.h>

#include "progress/display_width.h"
#include "quillstone/cli/terminal.h"

namespace quillstone::cli {
namespace {

using docgen::DocgenEvent;
using docgen::ReportLine;
using progress::Color;
using progress::Style;

} // namespace

// Splits the ticks over the items so that they add up exactly. 10 ticks over 3 items give a step
// of 3 and a remainder of 1, so `advance` returns 4, 3, 3. No items means no phase, which also
// avoids dividing by zero.
std::optional<ProgressPhase> ProgressPhase::set_up(uint64_t items, uint64_t ticks) {
  if (items == 0)
    return std::nullopt;
  return ProgressPhase{ticks / items, ticks % items, items, 0};
}

uint64_t ProgressPhase::advance() {
  // Surplus calls add nothing, so a phase can't push the bar past its share when more events
  // arrive than announced.
  if (done >= items)
    return 0;
  ++done;
  // The first `remainder` items carry one extra tick. With more items than ticks the step is 0: 2
  // ticks over 5 items come out as 1, 1, 0, 0, 0.
  return step + (done <= remainder ? 1 : 0);
}

ReporterConsole ReporterConsole::detect() {
  ReporterConsole console;
  console.err = std::make_shared<progress::FdTerminal>(STDERR_FILENO);
  console.stdout_width = progress::terminal_width(STDOUT_FILENO);
  console.colors = help_colors_enabled(STDERR_FILENO);
  return console;
}

Reporter::Reporter(std::string prefix, uint64_t length, bool show_bar, bool dry_run,
                   ReporterConsole console)
    : console_(std::move(console)), step_style_(Style::basic(Color::Cyan).bold()),
      done_style_(Style::basic(dry_run ? Color::Yellow : Color::Green).bold()),
      warning_style_(Style::basic(Color::Yellow).bold()),
      error_style_(Style::basic(Color::Red).bold()), dry_run_(dry_run) {
  if (!show_bar)
    return;
  progress::ProgressBar::Options options;
  // The message needs a known stdout width of at least kWideBarMinColumns; when stdout has no
  // width, it is left out.
  options.look.show_message = console_.stdout_width && *console_.stdout_width >= kWideBarMinColumns;
  options.look.prefix_style = step_style_;
  options.colors = console_.colors;
  options.clock = console_.clock;
  bar_ = std::make_unique<progress::ProgressBar>(length, std::move(prefix), console_.err,
                                                 std::move(options));
}

Reporter::~Reporter() = default; // the bar completes itself when unfinished

void Reporter::report(DocgenEvent event) {
  if (bar_)
    report_with_bar(event);
  else
    report_without_bar(event);
}

// An empty phase means that step was not set up, so its events leave the bar where it is.
void Reporter::advance(std::optional<ProgressPhase> &phase) {
  if (!phase)
    return;
  if (uint64_t ticks = phase->advance())
    bar_->inc(ticks);
}

// Runs only with `bar_` set, as `report` checks; the visitor and the print helpers use the pointer
// without testing it again.
void Reporter::report_with_bar(const DocgenEvent &event) {
  struct Visitor {
    Reporter &r;
    // The whole event is kept beside the visited alternative, because report_line and
    // is_output_step belong to the event.
    const DocgenEvent &event;
    void operator()(const DocgenEvent::Start &) const { r.print_status(event, r.step_style_); }
    void operator()(const DocgenEvent::Analyzing &e) const {
      r.analysis_phase_ = ProgressPhase::set_up(e.projects, kAnalysisTicks);
    }
    void operator()(const DocgenEvent::Parsing &) const {
      r.advance(r.analysis_phase_);
      r.print_status(event, r.step_style_);
    }
    void operator()(const DocgenEvent::Analyzed &) const {}
    void operator()(const DocgenEvent::Preparing &e) const {
      // Only a requested output gets a phase. Events of the other one may still change the message
      // but add no ticks.
      r.topic_phase_ = e.html ? ProgressPhase::set_up(e.topics, kTopicTicks) : std::nullopt;
      r.compile_phase_ = e.chm ? ProgressPhase::set_up(e.topics, kCompileTicks) : std::nullopt;
    }
    void operator()(const DocgenEvent::CompilingHtml &) const {
      r.print_status(event, r.step_style_);
    }
    void operator()(const DocgenEvent::CompilingChm &) const {
      r.print_status(event, r.step_style_);
    }
    void operator()(const DocgenEvent::CreatedTopic &e) const {
      r.bar_->set_message(e.title);
      r.advance(r.topic_phase_);
    }
    void operator()(const DocgenEvent::Message &e) const {
      r.bar_->set_message(e.text);
      r.advance(r.compile_phase_);
    }
    void operator()(const DocgenEvent::CreatedChmProject &) const {}
    void operator()(const DocgenEvent::CreatedChmContents &) const {}
    void operator()(const DocgenEvent::CreatedHtml &) const {
      r.print_status(event, r.done_style_);
    }
    void operator()(const DocgenEvent::CreatedChm &) const { r.print_status(event, r.done_style_); }
    void operator()(const DocgenEvent::Finished &) const {
      // The bar is cleared before the last status line, so that line is not followed by a leftover
      // bar.
      r.bar_->finish_and_clear();
      r.print_status(event, r.done_style_);
    }
    void operator()(const DocgenEvent::Info &) const { r.print_diagnostic(event.report_line()); }
    void operator()(const DocgenEvent::Warning &) const { r.print_diagnostic(event.report_line()); }
    void operator()(const DocgenEvent::Error &) const { r.print_diagnostic(event.report_line()); }
  };
  std::visit(Visitor{*this, event}, event.value);
}

void Reporter::print_status(const DocgenEvent &event, const Style &style) {
  ReportLine line = event.report_line(console_.colors);
  size_t width = progress::display_width(line.word);
  // Right-aligns the word by display columns, not bytes. The comparison guards the unsigned
  // subtraction, which would wrap to a huge count for a word wider than the column. Padding goes
  // in before painting, so colour codes don't disturb it.
  std::string text(width < kStatusColumns ? kStatusColumns - width : 0, ' ');
  text += style.paint(line.word, console_.colors);
  if (dry_run_ && event.is_output_step())
    text += " (dry-run)";
  text += ' ';
  text += line.message;
  bar_->println(text);
  last_was_warning_ = false;
}

void Reporter::print_diagnostic(const ReportLine &line) {
  switch (line.kind) {
  case ReportLine::Kind::Info:
    bar_->println(line.message);
    last_was_warning_ = false;
    break;
  case ReportLine::Kind::Warning:
    // One empty line opens a run of warnings, and one follows each.
    bar_->println(fmt::format("{}{} {}\n", last_was_warning_ ? "" : "\n",
                              warning_style_.paint(line.label(), console_.colors), line.message));
    // Status, info and error lines set this back to false, so the next warning opens a new run
    // with an empty line.
    last_was_warning_ = true;
    break;
  case ReportLine::Kind::Error:
    bar_->println(
        fmt::format("{} {}", error_style_.paint(line.label(), console_.colors), line.message));
    last_was_warning_ = false;
    break;
  case ReportLine::Kind::Status: break;
  }
}

// Without a bar, status, progress and info events are dropped.
void Reporter::report_without_bar(const DocgenEvent &event) {
  if (!event.is_warning_or_error())
    return;
  ReportLine line = event.report_line();
  const Style &style = line.kind == ReportLine::Kind::Warning ? warning_style_ : error_style_;
  // Written straight to the terminal object, so the newline is added here rather than by the bar's
  // println.
  console_.err->write(
      fmt::format("{} {}\n", style.paint(line.label(), console_.colors), line.message));
}

} // namespace quillstone::cli
