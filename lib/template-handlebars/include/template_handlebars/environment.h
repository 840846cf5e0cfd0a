// A registry of templates in Handlebars syntax and the helpers they may call.
//
// Templates are compiled once by `add_template` and are immutable afterwards; any
// template of an environment can be called by the others as a partial. Rendering is
// const, so one environment serves many threads at once:
//
//   Environment env;
//   env.add_template("toc", "<li>{{title}}{{#each children}}{{> toc}}{{/each}}</li>");
//   env.add_helper("generator", [](const HelperCall&) -> Result<std::string> {
//     return "Quillstone";
//   });
//   auto html = env.render("toc", Json::parse(R"({"title":"A & B","children":[]})"));
//   // *html == "<li>A &amp; B</li>"
//
// The engine runs with the usual defaults: a missing value renders empty and `{{x}}`
// is HTML-escaped (& < > " ' ` =), `{{{x}}}` is not. Supported: paths (`a.b`, `../a`,
// `this`, `@index`, `@first`, `@last`, `@key`, `@root`), `#if`, `#unless`, `#each`,
// `#with`, sections over other values, `{{else}}`, partials with an optional context,
// `~` whitespace control, standalone-line removal and partial indentation, comments,
// `\{{` escapes, and helpers with positional parameters. Hash arguments,
// subexpressions, block parameters, inline partials and decorators are rejected with
// an error at compile time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace template_handlebars {

using Json = nlohmann::ordered_json;
using kestrine::Error;
using kestrine::Result;

/// Deepest nesting of blocks in one template, and of blocks and partials together
/// while rendering; a recursive partial that never ends stops here with an error.
inline constexpr size_t kMaxNestingDepth = 1024;

/// Longest error text of the engine; template text quoted in a message is cut so that
/// the message ends in "..." here, and its line breaks are written as \n.
inline constexpr size_t kMaxErrorTextBytes = 300;

/// What a helper sees of its call site. Valid only during the helper call.
class HelperCall {
public:
  HelperCall(std::string_view name, std::span<const Json *const> params, const Json &context,
             const Json &root)
      : name_(name), params_(params), context_(context), root_(root) {}

  /// The name the template called the helper by.
  std::string_view name() const { return name_; }
  /// The positional parameters in call order; null for a value that is missing.
  std::span<const Json *const> params() const { return params_; }
  /// The parameter at `index`, or the error "parameter '<param_name>' not found" when
  /// the call passed fewer. The result is null when the value passed is missing.
  Result<const Json *> param(size_t index, std::string_view param_name) const;
  /// The current context (`this`) at the call site.
  const Json &context() const { return context_; }
  /// The data the render started from.
  const Json &root() const { return root_; }
  /// The member `key` of the root data, or the error "variable '<key>' not found".
  Result<const Json *> root_value(std::string_view key) const;

private:
  std::string_view name_;
  std::span<const Json *const> params_;
  const Json &context_;
  const Json &root_;
};

/// A helper returns its text; `{{name ...}}` escapes it, `{{{name ...}}}` does not. Its
/// error is reported prefixed with the template, the line and the helper's name.
/// Helpers run on whatever thread renders, so they must not mutate shared state.
using Helper = std::function<Result<std::string>(const HelperCall &)>;

class Environment {
public:
  Environment();
  ~Environment();
  Environment(Environment &&) noexcept;
  Environment &operator=(Environment &&) noexcept;

  /// Compiles `text` and registers it under `name`, replacing a template of that name.
  /// Fails with "template '<name>' line <n>: <what>" on malformed text. Not to be called
  /// while another thread renders.
  Result<void> add_template(std::string name, std::string_view text);

  /// Registers `helper` under `name`, replacing one of that name. Not to be called while
  /// another thread renders.
  void add_helper(std::string name, Helper helper);

  bool has_template(std::string_view name) const;

  /// Renders the template `name` with `data` as root and initial context. Fails when the
  /// template is unknown, a partial is not found, a helper is missing or fails, nesting
  /// passes `kMaxNestingDepth`, or the output is not valid UTF-8; the text names the
  /// template and line where it happened. Safe to call from many threads at once.
  Result<std::string> render(std::string_view name, const Json &data) const;

  /// As `render`, appending to `out` so a caller can reuse one buffer. On failure `out`
  /// keeps what was appended before the failure.
  Result<void> render_append(std::string_view name, const Json &data, std::string &out) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace template_handlebars
