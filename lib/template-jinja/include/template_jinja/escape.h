// The two encodings templates use to put text into a page: HTML escaping and JSON.
//
// HTML escaping replaces & < > " ' / by entities; it is what automatic escaping and the
// `escape` filter apply. JSON encoding is what `tojson` gives: safe to place inside a
// <script>, because < > & ' and the line separators U+2028/U+2029 become \u escapes:
//
//   html_escape(s, R"(a<b "c"/)")        // appends a&lt;b &quot;c&quot;&#x2f;
//   to_json(Value("</script>"))          // "\u003c/script\u003e" (with the quotes)
//   to_json(map {b: 1, a: [true]})       // {"a": [true], "b": 1}
#pragma once

#include <string>
#include <string_view>

#include "template_jinja/value.h"

namespace template_jinja {

/// Appends `text` to `out` with & < > " ' / replaced by &amp; &lt; &gt; &quot; &#x27; &#x2f;.
void html_escape(std::string &out, std::string_view text);

/// Appends `text` as a JSON string (with its quotes) that can stand inside a script
/// element: quotes, backslashes and control characters escaped as JSON requires, "<",
/// ">", "&" and the two line separators U+2028 and U+2029 (which old script parsers took
/// for line ends) as \u escapes, with `escape_apostrophe` "'" as \u0027 too (as `tojson`
/// writes it), and each byte of invalid UTF-8 as U+FFFD. Other text is copied in runs.
void append_script_string(std::string &out, std::string_view text, bool escape_apostrophe = false);

/// JSON text of `v`: keys in map order, ", " and ": " separators, none as null. Fails
/// for undefined and callables, which have no JSON form.
Result<std::string> to_json(const Value &v);

} // namespace template_jinja
