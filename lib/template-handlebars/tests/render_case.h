// Shared by the tests: render one template, with partials, from literal text.
//
//   render_text("{{#each a}}{{this}}{{/each}}", R"({"a":[1,2]})") == "12"
//   render_text("{{#if}}") == "error: template 'main' line 1: ..."
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "template_handlebars/environment.h"

namespace template_handlebars::testing {

using Partials = std::initializer_list<std::pair<const char *, const char *>>;

/// Adds `partials` and `main` to `env` and renders "main" over `data` (JSON text).
/// Gives the output, or "error: " and the error's display text.
inline std::string render_in(Environment &env, std::string_view main, std::string_view data,
                             Partials partials = {}) {
  for (const auto &[name, text] : partials) {
    if (auto r = env.add_template(name, text); !r)
      return "error: " + r.error().display();
  }
  if (auto r = env.add_template("main", main); !r)
    return "error: " + r.error().display();
  auto out = env.render("main", Json::parse(data));
  return out ? *out : "error: " + out.error().display();
}

inline std::string render_text(std::string_view main, std::string_view data = "{}",
                               Partials partials = {}) {
  Environment env;
  return render_in(env, main, data, partials);
}

} // namespace template_handlebars::testing
