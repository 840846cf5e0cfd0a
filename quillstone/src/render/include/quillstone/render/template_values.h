// The template values of the learn theme: the page model and the API model as the Jinja
// engine's values, with the keys, kinds and presence rules of their written form
// (model_json.h). A member left out there is absent here (a template's `is defined` test
// fails); a member written as null is present and none:
//
//   Value v = to_template_value(context);
//   v.get("toc_path")->is_none();   // true without a TOC script
//   v.get("summary");               // nullptr: the page has no summary
//
// Numbers keep their kind (a heading level is an integer, a float in `extra` a float).
// Never fails; the result is owned by the caller and may be shared between threads.
#pragma once

#include <nlohmann/json.hpp>

#include "quillstone/content/render_records.h"
#include "template_jinja/value.h"

namespace quillstone::render {

template_jinja::Value to_template_value(const PageContext &context);
template_jinja::Value to_template_value(const Page &page);
template_jinja::Value to_template_value(const TocScriptContext &context);
template_jinja::Value to_template_value(const Block &block);
template_jinja::Value to_template_value(const Inline &inline_);
template_jinja::Value to_template_value(const LinkTarget &target);
template_jinja::Value to_template_value(const DocContent &doc);
template_jinja::Value to_template_value(const api::TypeRef &ref);
template_jinja::Value to_template_value(const api::Reference &reference);
template_jinja::Value to_template_value(const api::MemberGroup &group);

/// A written form as a template value: null to none, integers to integers, floats to
/// floats, objects to maps, arrays to lists.
template_jinja::Value template_value_of_json(const nlohmann::ordered_json &json);

} // namespace quillstone::render
