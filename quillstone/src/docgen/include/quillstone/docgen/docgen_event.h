// What a documentation run tells the user, one event at a time, and the line each shows.
//
//   DocgenEvent(DocgenEvent::Finished{"Building", "Help", 90s}).report_line()
//     -> ReportLine{status "Finished", message "building 'Help' in 2 minutes"}
//   DocgenEvent(DocgenEvent::Warning{"Bad XML documentation comment\n--> A.pas:3:5: ..."})
//     -> ReportLine{Warning, the text unchanged}, label "Warning:"
//
// Producers (the generator, the renderers, the command's worker) hand events to a
// callback that may be called from several threads; the receiver owns them. Durations
// come from a monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace quillstone::docgen {

using Duration = std::chrono::nanoseconds;

/// What the CHM renderer reports of the compiled help file.
struct ChmStat {
  std::string output_file_path;
  uint64_t output_file_size = 0; // bytes
  Duration elapsed{};
};

/// The displayable form of an event: a progress line with its status word (which may
/// be empty), or a diagnostic.
struct ReportLine {
  enum class Kind : uint8_t { Status, Info, Warning, Error };
  Kind kind = Kind::Status;
  std::string word; // the status word; empty for the diagnostic kinds
  std::string message;

  /// "Info:", "Warning:" or "Error:" for the diagnostics, else the status word as stored.
  std::string_view label() const;
  friend bool operator==(const ReportLine &, const ReportLine &) = default;
};

struct DocgenEvent {
  // The variants in their fixed order (the index is `value.index()`).
  struct Start {
    std::string word;
    std::string path;
  }; // 0
  struct Finished {
    std::string word;
    std::string title;
    Duration elapsed{};
  }; // 1
  struct Analyzing {
    uint64_t projects = 0;
  }; // 2
  struct Parsing {
    std::string name;
    std::string path;
  }; // 3
  struct Analyzed {
    uint64_t projects = 0;
    uint64_t units = 0;
    Duration elapsed{};
  }; // 4
  struct Preparing {
    uint32_t topics = 0;
    bool html = false;
    bool chm = false;
  };                       // 5
  struct CompilingHtml {}; // 6
  struct CreatedTopic {
    std::string title;
    std::string path;
  }; // 7
  struct CreatedHtml {
    std::string path;
    Duration elapsed{};
    uint64_t topics = 0;
  };                      // 8
  struct CompilingChm {}; // 9
  struct CreatedChmProject {
    std::string path;
  }; // 10
  struct CreatedChmContents {
    std::string path;
  }; // 11
  struct Message {
    std::string text;
  }; // 12
  struct CreatedChm {
    std::string compiler;
    std::string help_project;
    ChmStat stat;
  }; // 13
  struct Info {
    std::string text;
  }; // 14
  struct Warning {
    std::string text;
  }; // 15
  struct Error {
    std::string text;
  }; // 16

  using Value =
      std::variant<Start, Finished, Analyzing, Parsing, Analyzed, Preparing, CompilingHtml,
                   CreatedTopic, CreatedHtml, CompilingChm, CreatedChmProject, CreatedChmContents,
                   Message, CreatedChm, Info, Warning, Error>;
  Value value;

  template <class E>
  requires std::is_constructible_v<Value, E &&> DocgenEvent(E &&e) : value(std::forward<E>(e)) {}

  /// The event's line. With `colors` the path of a "Parsing" line is grey (palette
  /// colour 242); without, the line holds no escape sequences. Does not change the event.
  ReportLine report_line(bool colors = false) const;
  /// True for the steps of producing output (start, finished and the renderers' events,
  /// 0, 1 and 6 to 13), false for the analysis, preparation and diagnostics.
  bool is_output_step() const;
  /// True exactly for `Warning` and `Error`.
  bool is_warning_or_error() const;
};

/// Log target of the generator.
inline constexpr std::string_view kLogTarget = "quillstone::docgen";

} // namespace quillstone::docgen
