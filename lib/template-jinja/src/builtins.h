// The built-in filters and tests, looked up by name when a template is parsed.
//
//   find_filter("upper")       // the filter that `{{ name|upper }}` calls
//   find_test("defined")       // the test of `{% if x is defined %}`
//   find_filter("no_such")     // null: the parser reports "no filter named 'no_such'"
#pragma once

#include <span>
#include <string_view>

#include "ast.h"
#include "template_jinja/value.h"

namespace template_jinja::detail {

/// What a filter receives: the filtered value, the positional arguments and the keyword
/// arguments of the filter call (null when there were none).
struct FilterArgs {
  const Value &value;
  std::span<const Value> args;
  const ValueMap *kwargs;
  bool autoescape; // of the template that applies the filter
};

/// The filter or test of that name, or null.
FilterFn find_filter(std::string_view name);
TestFn find_test(std::string_view name);

/// Code points of `s` as views (invalid bytes count one each).
std::vector<std::string_view> code_points(std::string_view s);

} // namespace template_jinja::detail
