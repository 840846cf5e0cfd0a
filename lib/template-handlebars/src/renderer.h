// Rendering a compiled template (syntax.h) against data.
//
// `render_template(env, tmpl, data, out)` appends the output of `tmpl` to `out`,
// resolving partials and helpers in `env`. The renderer reads the templates and the
// data without changing them and keeps its state (context chain, `@index` frames,
// partial indents) on its own stack, so any number of renders may run at once.
#pragma once

#include <bitset>
#include <memory>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "syntax.h"

namespace template_handlebars::detail {

/// `text` as the key type of the maps below.
inline absl::string_view map_key(std::string_view text) { return {text.data(), text.size()}; }

/// The templates and helpers of one environment.
struct EnvironmentData {
  absl::flat_hash_map<std::string, std::unique_ptr<const Template>> templates;
  absl::flat_hash_map<std::string, Helper> helpers;
  std::bitset<256> helper_initials; // first bytes of helper names: skips most lookups
};

/// Appends the output of `tmpl` with `data` as root to `out`. The error names the
/// template and line of the failing tag.
Result<void> render_template(const EnvironmentData &env, const Template &tmpl, const Json &data,
                             std::string &out);

} // namespace template_handlebars::detail
