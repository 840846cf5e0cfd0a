/*
 * Gives the enums of the page and API models their written names and offers a json_of overload for
 * each record the models expose. The overloads hold no logic: each forwards to ModelWriter
 * instantiated with ordered_json, so member order and omission rules are decided there. The name
 * functions look up a constant table by the numeric value of their argument and return views of
 * string literals, which stay valid for the whole run.
 */
#include "quillstone/content/model_json.h"

#include "quillstone/content/model_writer.h"

namespace quillstone::render {

using Writer = detail::ModelWriter<ordered_json>;

// Names stand in the order of the TextMark values. The declared size makes a surplus name a
// compile error, but a missing one would leave an empty view at the end.
std::string_view text_mark_name(TextMark mark) {
  static constexpr std::string_view kNames[kTextMarkCount] = {
      "bold", "italic", "underline", "strikethrough", "highlight", "superscript", "subscript"};
  return kNames[uint8_t(mark)];
}

// This table takes its size from its list, so nothing ties it to the enum: a new AlertType needs
// its name added at the matching position.
std::string_view alert_type_name(AlertType type) {
  static constexpr std::string_view kNames[] = {"note", "tip", "important", "warning", "caution"};
  return kNames[uint8_t(type)];
}

// The tag follows from which alternative the target holds, so reordering the alternatives means
// reordering this table: index 2 gives "xref".
std::string_view link_target_tag(const LinkTarget &target) {
  static constexpr std::string_view kTags[] = {"href", "cref", "xref", "langword"};
  return kTags[target.value.index()];
}

ordered_json json_of(const Inline &inline_) { return Writer::json_of(inline_); }
ordered_json json_of(const Inlines &inlines) { return Writer::json_of(inlines); }
ordered_json json_of(const Block &block) { return Writer::json_of(block); }
ordered_json json_of(const Blocks &blocks) { return Writer::json_of(blocks); }
ordered_json json_of(const LinkTarget &target) { return Writer::json_of(target); }
ordered_json json_of(const DocSection &section) { return Writer::json_of(section); }
ordered_json json_of(const DocContent &doc) { return Writer::json_of(doc); }
ordered_json json_of(const PageContent &content) { return Writer::json_of(content); }
ordered_json json_of(const Page &page) { return Writer::json_of(page); }
ordered_json json_of(const Site &site) { return Writer::json_of(site); }
ordered_json json_of(const PageContext &context) { return Writer::json_of(context); }
ordered_json json_of(const TocItem &item) { return Writer::json_of(item); }
ordered_json json_of(const TocScriptContext &context) { return Writer::json_of(context); }

} // namespace quillstone::render

namespace quillstone::api {

using Writer = render::detail::ModelWriter<ordered_json>;

// A tag's value is its position here, so value 7 gives "read_only".
std::string_view symbol_tag_name(SymbolTag tag) {
  static constexpr std::string_view kNames[kSymbolTagCount] = {
      "deprecated", "experimental", "overload",  "abstract", "virtual",
      "override",   "final",        "read_only", "inherited"};
  return kNames[uint8_t(tag)];
}

ordered_json json_of(const TypeRef &ref) { return Writer::json_of(ref); }
ordered_json json_of(const Symbol &symbol) { return Writer::json_of(symbol); }
ordered_json json_of(const Relationships &relationships) { return Writer::json_of(relationships); }
ordered_json json_of(const MemberDetails &details) { return Writer::json_of(details); }
ordered_json json_of(const MemberSummary &summary) { return Writer::json_of(summary); }
ordered_json json_of(const MemberGroup &group) { return Writer::json_of(group); }
ordered_json json_of(const Reference &reference) { return Writer::json_of(reference); }

} // namespace quillstone::api
