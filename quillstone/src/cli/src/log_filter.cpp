/*
 * Turns directives such as `info` or `name=off` into a default level and a list of target
 * prefixes, then tells for a level and target whether an event passes, with an empty level
 * standing for off.
 */
#include "quillstone/cli/log_filter.h"

namespace quillstone::cli {

using kestrine::Level;

std::optional<Level> parse_level(std::string_view text) {
  for (Level l : {Level::Error, Level::Warn, Level::Info, Level::Debug, Level::Trace})
    if (text == kestrine::level_name(l))
      return l;
  return std::nullopt;
}

LogFilter LogFilter::parse(std::span<const std::string> directives) {
  LogFilter filter;
  for (const std::string &d : directives) {
    size_t eq = d.find('=');
    std::string_view level_text =
        eq == std::string::npos ? std::string_view(d) : std::string_view(d).substr(eq + 1);
    std::optional<Level> level = parse_level(level_text);
    // `off` keeps its empty level and goes on, so it can silence a target that the default would
    // let through.
    if (!level && level_text != "off")
      continue; // unparsable: skipped
    if (eq == std::string::npos) {
      filter.default_level_ = level;
    } else if (eq > 0) {
      filter.targets_.push_back({d.substr(0, eq), level});
    }
  }
  return filter;
}

bool LogFilter::enabled(Level level, std::string_view target) const {
  const TargetDirective *best = nullptr;
  // The longest matching prefix wins; of two equally long ones, the first given stays.
  for (const auto &t : targets_)
    if (target.starts_with(t.prefix) && (!best || t.prefix.size() > best->prefix.size()))
      best = &t;
  std::optional<Level> limit = best ? best->level : default_level_;
  return limit && level <= *limit;
}

std::optional<Level> LogFilter::max_level() const {
  std::optional<Level> max = default_level_;
  for (const auto &t : targets_)
    if (t.level && (!max || *t.level > *max))
      max = t.level;
  return max;
}

} // namespace quillstone::cli
