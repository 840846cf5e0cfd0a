// The written form of the page model and the API model: each record becomes an object
// whose members come in the record's order, with each member's rule applied (always
// written, none when absent; left out when empty, absent or false). Tagged variants
// write their tag first ("type" for blocks, inlines, link targets and member groups,
// "template" for page content), flattened records add their members in place:
//
//   json_of(Inline{Inline::Code{"x"}, MarkSet().with(TextMark::Bold)})
//     == {"type": "code", "code": "x", "marks": {"bold": true}}
//   json_of(api::TypeRef{.name = "Integer"}) == {"name": "Integer", "uid": null, "url": null}
//
// The template values of template_values.h are made from this form, and the probes print
// it. Never fails.
#pragma once

#include <nlohmann/json.hpp>

#include "quillstone/content/api_model.h"
#include "quillstone/content/doc_content.h"
#include "quillstone/content/page.h"
#include "quillstone/content/render_records.h"
#include "quillstone/content/rich_content.h"

namespace quillstone::render {

using nlohmann::ordered_json;

ordered_json json_of(const Inline &inline_);
ordered_json json_of(const Inlines &inlines);
ordered_json json_of(const Block &block);
ordered_json json_of(const Blocks &blocks);
ordered_json json_of(const LinkTarget &target);
ordered_json json_of(const DocSection &section);
ordered_json json_of(const DocContent &doc);
ordered_json json_of(const PageContent &content);
/// The page's ten members, as they lead a page context.
ordered_json json_of(const Page &page);
ordered_json json_of(const Site &site);
/// The page's members, then toc_path, toc_key, search_index_path (none when unset), site.
ordered_json json_of(const PageContext &context);
/// {title, uid?, slug?, href?, children?}.
ordered_json json_of(const TocItem &item);
/// {toc_key, path, items}, all three always.
ordered_json json_of(const TocScriptContext &context);

} // namespace quillstone::render

namespace quillstone::api {

using nlohmann::ordered_json;

ordered_json json_of(const TypeRef &ref);
ordered_json json_of(const Symbol &symbol);
ordered_json json_of(const Relationships &relationships);
ordered_json json_of(const MemberDetails &details);
ordered_json json_of(const MemberSummary &summary);
ordered_json json_of(const MemberGroup &group);
/// One flat record: the details' members, then overloads and member_groups.
ordered_json json_of(const Reference &reference);

} // namespace quillstone::api
