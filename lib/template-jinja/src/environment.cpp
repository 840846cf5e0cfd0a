/*
 * Stores parsed templates and global values by name and renders a template against a context.
 * Adding a template parses it at once, so a syntax error is reported there and not at render time.
 * The render overloads all end in one call to the renderer, which gets the environment, the parsed
 * program, the context and the undefined mode.
 */
#include "template_jinja/environment.h"

#include <fmt/format.h>

#include "parser.h"
#include "renderer.h"

namespace template_jinja {

// Decides from the last extension left after one template suffix is dropped: "page.html.j2"
// becomes "page.html" and gives true, "notes.txt" gives false. The comparison is case-sensitive,
// and a name without a dot gives false.
bool autoescape_by_name(std::string_view name) {
  for (std::string_view suffix : {".j2", ".jinja", ".jinja2"}) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return false;
  const std::string_view ext = name.substr(dot + 1);
  return ext == "html" || ext == "htm" || ext == "xml";
}

const std::string &Template::name() const { return program_->name; }

Result<void> Template::render(const Value &context, std::string &out) const {
  return render(context, out, env_->settings().undefined);
}

Result<void> Template::render(const Value &context, std::string &out,
                              UndefinedMode undefined) const {
  return detail::render_program(*env_, *program_, context, undefined, out);
}

Result<std::string> Template::render(const Value &context) const {
  std::string out;
  if (auto r = render(context, out); !r)
    return std::unexpected(r.error());
  return out;
}

Environment::Environment(Settings settings) : settings_(std::move(settings)) {}
Environment::~Environment() = default;

Result<void> Environment::add_template(std::string name, std::string_view source) {
  detail::LexOptions options{settings_.trim_blocks, settings_.lstrip_blocks,
                             settings_.keep_trailing_newline};
  // Settled before parsing because the parser takes it as an argument; with no callback set,
  // escaping is off.
  const bool autoescape = settings_.autoescape ? settings_.autoescape(name) : false;
  auto program = detail::parse(name, source, options, autoescape);
  if (!program)
    return std::unexpected(program.error());
  // Reached only after a successful parse, so a failed add leaves an earlier template of that name
  // in place, while a successful one replaces it.
  templates_[std::move(name)] = std::move(*program);
  return {};
}

void Environment::add_global(std::string name, Value value) {
  globals_[std::move(name)] = std::move(value);
}

void Environment::add_function(std::string name, Function fn) {
  // Built before the map assignment because the name is needed here and moved from on the next
  // line. Functions share globals_ with plain values, so a later global of the same name replaces
  // the function.
  Value f = Value::function(name, std::move(fn));
  globals_[std::move(name)] = std::move(f);
}

const detail::Program *Environment::find_program(std::string_view name) const {
  auto it = templates_.find(absl::string_view(name.data(), name.size()));
  return it == templates_.end() ? nullptr : it->second.get();
}

const Value *Environment::find_global(std::string_view name) const {
  auto it = globals_.find(absl::string_view(name.data(), name.size()));
  return it == globals_.end() ? nullptr : &it->second;
}

std::optional<Template> Environment::get_template(std::string_view name) const {
  const detail::Program *p = find_program(name);
  if (!p)
    return std::nullopt;
  // The Template is built from plain pointers to this environment and its stored program, so it
  // must not be used after either is gone.
  return Template(this, p);
}

Result<void> Environment::render(std::string_view name, const Value &context,
                                 std::string &out) const {
  auto t = get_template(name);
  if (!t)
    return kestrine::fail("template '{}' not found", name);
  return t->render(context, out);
}

Result<std::string> Environment::render(std::string_view name, const Value &context) const {
  std::string out;
  if (auto r = render(name, context, out); !r)
    return std::unexpected(r.error());
  return out;
}

} // namespace template_jinja
