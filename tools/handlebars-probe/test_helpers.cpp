/*
 * Registers a fixed set of helpers on a template environment; each is a stateless lambda that
 * turns the parameters or root values of its call into text. Errors from looking up a value are
 * passed on to the engine, while a value that is absent counts as empty text. The path helper
 * works purely on strings, cutting components off the front of both paths, and never touches the
 * file system.
 */
#include "test_helpers.h"

#include <string>
#include <string_view>

#include "template_handlebars/value_text.h"

namespace handlebars_probe {
namespace {

using template_handlebars::HelperCall;
using template_handlebars::Json;
using template_handlebars::Result;

// Cuts the next component off the front of `path`; leading slashes are skipped.
std::string_view next_component(std::string_view &path) {
  // The slash that ends the component stays in `path` for the next call to skip, so runs of
  // slashes count as one. An empty result means that no component is left.
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view component = path.substr(0, slash);
  path.remove_prefix(slash == std::string_view::npos ? path.size() : slash);
  return component;
}

// For base file "api/units/Foo.html" and target "api/index.html", the folder is "api/units", the
// shared "api" is dropped, "units" becomes ".." and the result is "../index.html".
std::string relative_to(std::string_view base_file, std::string_view target) {
  size_t last_slash = base_file.rfind('/');
  std::string_view base =
      last_slash == std::string_view::npos ? std::string_view() : base_file.substr(0, last_slash);
  // Drop the components both paths start with.
  for (;;) {
    std::string_view b = base, t = target;
    std::string_view bc = next_component(b), tc = next_component(t);
    // The test for empty is what ends the loop when both paths run out together, since two empty
    // components compare equal.
    if (bc.empty() || bc != tc)
      break;
    base = b;
    target = t;
  }
  std::string out;
  out.reserve(target.size() + 3 * 8);
  while (!next_component(base).empty())
    out += out.empty() ? ".." : "/..";
  while (!target.empty()) {
    std::string_view component = next_component(target);
    // Only slashes were left, as after "css/", so the result gets no trailing slash.
    if (component.empty())
      break;
    if (!out.empty())
      out += '/';
    out += component;
  }
  return out;
}

} // namespace

void add_test_helpers(template_handlebars::Environment &env) {
  env.add_helper("generator",
                 [](const HelperCall &) -> Result<std::string> { return "Quillstone"; });
  env.add_helper("concat", [](const HelperCall &call) -> Result<std::string> {
    std::string out;
    for (const Json *p : call.params())
      if (p)
        template_handlebars::append_value_text(out, *p);
    return out;
  });
  env.add_helper("root_title", [](const HelperCall &call) -> Result<std::string> {
    auto title = call.root_value("title");
    if (!title)
      return std::unexpected(title.error());
    return *title ? template_handlebars::value_text(**title) : std::string();
  });
  // Without a "rel_path" the base is empty and the target comes back with no "..", though still
  // without leading or doubled slashes.
  env.add_helper("relative_path", [](const HelperCall &call) -> Result<std::string> {
    auto target = call.param(0, "path");
    if (!target)
      return std::unexpected(target.error());
    auto page = call.root_value("rel_path");
    if (!page)
      return std::unexpected(page.error());
    std::string base = *page ? template_handlebars::value_text(**page) : std::string();
    std::string to = *target ? template_handlebars::value_text(**target) : std::string();
    return relative_to(base, to);
  });
}

} // namespace handlebars_probe
