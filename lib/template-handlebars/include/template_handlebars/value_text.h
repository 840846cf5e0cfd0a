// How template values read as text and as conditions.
//
// Values print the way a browser script prints them, so the output matches what the
// same template gives in handlebars.js: `1.5` prints "1.5", `2.0` prints "2", `true`
// prints "true", null prints nothing, `[1, [2, null]]` prints "1,2," and an object
// prints "[object Object]". `is_truthy` is the test of `#if`: null, false, 0, "" and the
// empty array are false, everything else (the empty object too) is true.
#pragma once

#include <string>
#include <string_view>

#include "template_handlebars/environment.h"

namespace template_handlebars {

/// Appends the text of `value` to `out`, unescaped.
void append_value_text(std::string &out, const Json &value);

/// The text of `value`, unescaped; for helpers that take a text parameter.
std::string value_text(const Json &value);

/// Appends `number` as a script prints it: integral values without a fraction below
/// 1e21, otherwise the shortest text that reads back as the same double.
void append_number_text(std::string &out, double number);

/// The test of `#if` and `#unless`; a missing value (null pointer) is false.
bool is_truthy(const Json *value);

/// Appends `text` with & < > " ' ` = replaced by their HTML references ("&amp;", "&lt;",
/// "&gt;", "&quot;", "&#x27;", "&#x60;", "&#x3D;"). Does not allocate beyond `out`.
void append_html_escaped(std::string &out, std::string_view text);

} // namespace template_handlebars
