// Shared by the engine's tests: render one text with JSON data in a fresh environment.
//
//   render_text("{{ a }}", R"({"a": 1})")            // "1"
//   render_text("{{ x.y }}", "{}", lenient())         // the error text, prefixed "error: "
#pragma once

#include <string>
#include <string_view>

#include "template_jinja/environment.h"
#include "template_jinja/json_value.h"

namespace template_jinja::testing {

inline Settings lenient() { return Settings{}; }

inline Settings chainable() {
  Settings s;
  s.undefined = UndefinedMode::Chainable;
  return s;
}

inline Settings trimmed() {
  Settings s;
  s.trim_blocks = true;
  s.lstrip_blocks = true;
  return s;
}

/// The output, or "error: " and the error text.
inline std::string render_text(std::string_view text, std::string_view data = "{}",
                               Settings settings = {}, std::string name = "t.txt") {
  Environment env(std::move(settings));
  if (auto r = env.add_template(name, text); !r)
    return "error: " + r.error().display();
  auto out = env.render(name, from_json(nlohmann::ordered_json::parse(data)));
  if (!out)
    return "error: " + out.error().display();
  return *out;
}

struct Case {
  const char *text;
  const char *data;
  const char *expected;
};

} // namespace template_jinja::testing
