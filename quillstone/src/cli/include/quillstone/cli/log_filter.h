// Which log events an output writes: a list of directives by level and target.
//
//   LogFilter f = LogFilter::parse({"info", "kestrine_incr=off"});
//   f.enabled(Level::Info, "quillstone::cli")               -> true
//   f.enabled(Level::Debug, "quillstone::cli")              -> false
//   f.enabled(Level::Error, "kestrine_incr::runtime")       -> false
//
// A bare level applies to every target; "target=level" or "target=off" applies to every
// target that begins with that text, the longest such prefix winning. Directives that do
// not parse are skipped. Checking costs a scan of the (few) target directives.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/log.h"

namespace quillstone::cli {

class LogFilter {
public:
  static LogFilter parse(std::span<const std::string> directives);

  bool enabled(kestrine::Level level, std::string_view target) const;
  /// The most verbose level any directive lets through; none when everything is off.
  std::optional<kestrine::Level> max_level() const;

private:
  struct TargetDirective {
    std::string prefix;
    std::optional<kestrine::Level> level; // none: off
  };
  std::optional<kestrine::Level> default_level_; // none: off
  std::vector<TargetDirective> targets_;
};

/// The level named in lower case ("warn"), or none.
std::optional<kestrine::Level> parse_level(std::string_view text);

} // namespace quillstone::cli
