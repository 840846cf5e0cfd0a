/*
 * Keeps named templates and helpers and hands them to the renderer. `add_template` parses the
 * text, applies white-space control and stores the result; `render` and `render_append` find a
 * template by name and run it. Partials and helpers are resolved at render time, so the order of
 * adding them does not matter.
 */
#include "template_handlebars/environment.h"

#include "parser.h"
#include "renderer.h"
#include "whitespace.h"

namespace template_handlebars {

struct Environment::Impl : detail::EnvironmentData {};

Result<const Json *> HelperCall::param(size_t index, std::string_view param_name) const {
  if (index >= params_.size())
    return kestrine::fail("parameter '{}' not found", param_name);
  // A parameter that was written but found no value is a null pointer here, not an error.
  return params_[index];
}

Result<const Json *> HelperCall::root_value(std::string_view key) const {
  if (root_.is_object()) {
    auto it = root_.find(key);
    if (it != root_.end())
      return &*it;
  }
  return kestrine::fail("variable '{}' not found", key);
}

Environment::Environment() : impl_(std::make_unique<Impl>()) {}
Environment::~Environment() = default;
Environment::Environment(Environment &&) noexcept = default;
Environment &Environment::operator=(Environment &&) noexcept = default;

Result<void> Environment::add_template(std::string name, std::string_view text) {
  auto program = detail::parse_template(name, text);
  if (!program)
    return std::unexpected(std::move(program.error()));
  detail::apply_whitespace_control(*program);
  // Copies `name`, because the next line moves it into the map. A parse failure has returned by
  // now, so it leaves an earlier template of that name in place.
  auto compiled = std::make_unique<detail::Template>(detail::Template{name, std::move(*program)});
  impl_->templates.insert_or_assign(std::move(name), std::move(compiled));
  return {};
}

void Environment::add_helper(std::string name, Helper helper) {
  if (name.empty())
    return;
  // Has to run before `name` is moved. `find_helper` skips names whose first byte has no bit here.
  impl_->helper_initials.set(static_cast<unsigned char>(name[0]));
  impl_->helpers.insert_or_assign(std::move(name), std::move(helper));
}

bool Environment::has_template(std::string_view name) const {
  return impl_->templates.contains(detail::map_key(name));
}

Result<std::string> Environment::render(std::string_view name, const Json &data) const {
  std::string out;
  if (auto r = render_append(name, data, out); !r)
    return std::unexpected(std::move(r.error()));
  return out;
}

Result<void> Environment::render_append(std::string_view name, const Json &data,
                                        std::string &out) const {
  // After an error further down, `out` may keep text written before it.
  auto it = impl_->templates.find(detail::map_key(name));
  if (it == impl_->templates.end())
    return kestrine::fail("template '{}' not found", name);
  return detail::render_template(*impl_, *it->second, data, out);
}

} // namespace template_handlebars
