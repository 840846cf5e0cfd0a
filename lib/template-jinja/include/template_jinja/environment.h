// A set of parsed templates with their settings, globals and functions.
//
// Each template is parsed once when it is added; rendering reads the parsed tree and
// keeps all its state in the call, so one environment serves many threads at once
// without locks. Templates find each other by name for `include` and `import`:
//
//   Environment env({.trim_blocks = true, .lstrip_blocks = true,
//                    .undefined = UndefinedMode::Chainable});
//   env.add_global("version", Value("6.2"));
//   env.add_function("shout", [](std::span<const Value> a) -> Result<Value> { ... });
//   if (auto r = env.add_template("page.html", text); !r) return r;   // parse errors
//   std::string out;
//   auto r = env.render("page.html", page_value, out);   // appends to out
//
// Errors name the template and line: "template 'page.html', line 3: 'x' is undefined".
// Adding templates, globals and functions is not thread-safe; do it before rendering.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "template_jinja/value.h"

namespace template_jinja {

namespace detail {
struct Program;
class Renderer;
} // namespace detail

/// What a missing name or key gives.
enum class UndefinedMode : uint8_t {
  /// Undefined prints as nothing, iterates as empty and tests false; a member or item of
  /// an undefined value is an error.
  Lenient,
  /// As lenient, but a member or item of an undefined value is undefined again.
  Chainable,
};

/// Whether the template `name` is HTML-escaped: a ".j2", ".jinja" or ".jinja2" suffix is
/// dropped first, then the last extension "html", "htm" or "xml" turns escaping on.
/// "blocks.html.jinja" -> true, "toc.js" -> false.
bool autoescape_by_name(std::string_view name);

struct Settings {
  /// Remove the first line break after a block tag or comment.
  bool trim_blocks = false;
  /// Remove spaces and tabs before a block tag or comment that starts a line.
  bool lstrip_blocks = false;
  /// Keep the single line break that ends a template (dropped by default).
  bool keep_trailing_newline = false;
  UndefinedMode undefined = UndefinedMode::Lenient;
  /// Chooses automatic HTML escaping by template name.
  std::function<bool(std::string_view name)> autoescape = autoescape_by_name;
};

class Environment;

/// A template of an environment; cheap to copy, valid while its environment lives.
class Template {
public:
  const std::string &name() const;
  /// Renders with `context` (a map, or undefined for none) as the root value, appending
  /// to `out`. On failure `out` holds what was rendered before the error.
  Result<void> render(const Value &context, std::string &out) const;
  Result<void> render(const Value &context, std::string &out, UndefinedMode undefined) const;
  Result<std::string> render(const Value &context) const;

private:
  friend class Environment;
  Template(const Environment *env, const detail::Program *program) : env_(env), program_(program) {}
  const Environment *env_;
  const detail::Program *program_;
};

class Environment {
public:
  explicit Environment(Settings settings = {});
  ~Environment();
  Environment(const Environment &) = delete;
  Environment &operator=(const Environment &) = delete;

  /// Parses `source` under `name`, replacing a template of that name. Fails with the
  /// parse error, which names the template and line.
  Result<void> add_template(std::string name, std::string_view source);
  /// A global name, visible to every template below its own variables.
  void add_global(std::string name, Value value);
  /// Shorthand for a global that is a host function.
  void add_function(std::string name, Function fn);

  std::optional<Template> get_template(std::string_view name) const;
  /// get_template(name)->render(...), or an error naming the missing template.
  Result<void> render(std::string_view name, const Value &context, std::string &out) const;
  Result<std::string> render(std::string_view name, const Value &context) const;

  const Settings &settings() const { return settings_; }

private:
  friend class detail::Renderer;
  friend class Template;
  const detail::Program *find_program(std::string_view name) const;
  const Value *find_global(std::string_view name) const;

  Settings settings_;
  absl::flat_hash_map<std::string, std::shared_ptr<const detail::Program>> templates_;
  absl::flat_hash_map<std::string, Value> globals_;
};

} // namespace template_jinja
