// Reading template values back into the model: the learn theme's template functions get
// type references and link targets as the maps (or lists) the page context holds, and
// text arguments as strings. Each reader is all-or-nothing and never changes its input:
//
//   read_link_target(map{"type": "cref", "cref": "TShape"})   -> Cref{"TShape", none}
//   read_link_target(map{"type": 7})
//     -> "invalid value: integer `7`, expected variant index 0 <= i < 4"
//   read_type_ref(map{"uid": "T:X"})                          -> "missing field `name`"
//
// A map is read by member name; a list by position, in member order. A callable is a
// plain object and reads as nothing ("cannot deserialize plain objects"), also when it
// hides inside a member the reader would skip. A non-negative integer counts as an
// unsigned integer, a negative one as a signed integer.
#pragma once

#include <string>
#include <vector>

#include "support/error.h"
#include "quillstone/content/doc_content.h"
#include "quillstone/content/rich_content.h"
#include "template_jinja/value.h"

namespace quillstone::render {

/// Text of a string; else "invalid type: <kind>, expected a string".
kestrine::Result<std::string> template_value_deserialize_string(const template_jinja::Value &value);
/// A list of type references, in order.
kestrine::Result<std::vector<api::TypeRef>>
template_value_deserialize_type_refs(const template_jinja::Value &value);
/// One type reference: `name` required, `uid` and `url` absent when none or undefined,
/// `type_args` empty when missing; a list needs at least three elements.
kestrine::Result<api::TypeRef> read_type_ref(const template_jinja::Value &value);
/// A link target tagged by "type" (a text or the ordinal 0 to 3).
kestrine::Result<LinkTarget> read_link_target(const template_jinja::Value &value);

} // namespace quillstone::render
