/*
 * Turns the raw comment of one item into its page sections. doc_sections() replaces illegal
 * characters, parses the comment and sorts pointers to the top-level elements by name;
 * parameter_docs() and type_parameter_docs() take the matching ones out of their lists, and
 * xmldoc::transform() makes the content rich text. The item's metadata decides which parameters,
 * result and value exist, and the comment only fills them in. type_ref() builds the reference form
 * of a metadata type, type_display() its plain text.
 */
#include "quillstone/transform/doc_sections.h"

#include <algorithm>

#include "support/log.h"
#include "quillstone/markup/xml_chars.h"
#include "quillstone/transform/xmldoc_content.h"
#include "xml_tree/parse.h"

namespace quillstone::transform::delphi {
namespace {

namespace analysis = kestrine::analysis;
using render::DocSection;
using xml_tree::Element;

constexpr uint8_t kDeprecatedTag = 1u << 0;
constexpr uint8_t kExperimentalTag = 1u << 1;
constexpr std::string_view kVoid = "Void";
// Indexed by the numeric value of a parameter's modifier, so the order must follow that
// enumeration: 0 gives "const", 2 gives "out".
constexpr std::string_view kModifierNames[] = {"const", "var", "out"};

// A null element gives a section without content, so a parameter or result that the comment leaves
// out still gets its record.
DocSection section_of(const Element *element) {
  return element ? DocSection{xmldoc::transform(*element)} : DocSection{};
}

// Takes the first element of `elements` whose name attribute is `name` out of the list.
const Element *take_named(std::vector<const Element *> &elements, std::string_view name) {
  // Comparing optionals keeps an element without a name attribute from matching, even when `name`
  // is empty. Because a match is removed, a second parameter of the same name takes the next
  // element.
  auto it = std::find_if(elements.begin(), elements.end(),
                         [&](const Element *e) { return e->attr("name") == std::optional(name); });
  if (it == elements.end())
    return nullptr;
  const Element *found = *it;
  elements.erase(it);
  return found;
}

api::TypeRef plain(std::string_view name) { return api::TypeRef{std::string(name), {}, {}, {}}; }

} // namespace

std::optional<std::string> documented_uid(std::string_view id) {
  if (id.empty() || id.front() == '!')
    return std::nullopt;
  return std::string(id);
}

api::TypeRef type_ref(const analysis::MetadataTypeRef &type) {
  api::TypeRef out{type.link.name, documented_uid(type.link.id), {}, {}};
  out.type_args.reserve(type.type_args.size());
  // Arguments may have arguments of their own, so the two overloads call each other until they
  // reach plain texts or references without arguments.
  for (const analysis::MetadataType &arg : type.type_args)
    out.type_args.push_back(type_ref(arg));
  return out;
}

api::TypeRef type_ref(const analysis::MetadataType &type) {
  if (const auto *text = std::get_if<analysis::MetadataType::Text>(&type.value))
    return plain(text->text);
  return type_ref(std::get<analysis::MetadataTypeRef>(type.value));
}

std::string type_display(const analysis::MetadataType &type) {
  if (const auto *text = std::get_if<analysis::MetadataType::Text>(&type.value))
    return text->text;
  const auto &ref = std::get<analysis::MetadataTypeRef>(type.value);
  if (ref.type_args.empty())
    return ref.link.name;
  // The stored name may carry its own parameter list, which the actual arguments replace:
  // "TList<T>" with the argument Integer becomes "TList<Integer>". Without a '<', find gives npos
  // and substr keeps the whole name.
  std::string out = ref.link.name.substr(0, ref.link.name.find('<'));
  out += '<';
  for (size_t i = 0; i < ref.type_args.size(); ++i) {
    if (i)
      out += ',';
    out += type_display(ref.type_args[i]);
  }
  out += '>';
  return out;
}

std::optional<render::LinkTarget> link_target(const Element &element) {
  return xmldoc::see_target(element);
}

std::vector<render::ParameterDoc>
parameter_docs(const std::vector<analysis::ParameterMetadata> &params,
               std::vector<const Element *> &elements) {
  std::vector<render::ParameterDoc> out;
  out.reserve(params.size());
  for (const analysis::ParameterMetadata &p : params) {
    render::ParameterDoc doc;
    doc.section = section_of(take_named(elements, p.name));
    doc.name = p.name;
    doc.type = p.type ? type_ref(*p.type) : plain(kVoid);
    if (p.modifier)
      doc.modifier = std::string(kModifierNames[uint8_t(*p.modifier)]);
    doc.default_value = p.default_value;
    out.push_back(std::move(doc));
  }
  return out;
}

std::vector<render::TypeParameterDoc>
type_parameter_docs(const std::optional<std::vector<std::string>> &names,
                    std::vector<const Element *> &elements) {
  std::vector<render::TypeParameterDoc> out;
  if (!names)
    return out;
  for (const std::string &name : *names)
    out.push_back({name, section_of(take_named(elements, name))});
  return out;
}

kestrine::Result<render::DocContent> doc_sections(const analysis::ItemMetadata &item) {
  std::vector<Element> elements;
  std::optional<markup::ReplacedText> replaced; // the elements' texts view into it
  if (item.documentation) {
    replaced = markup::replace_xml_illegal_chars(*item.documentation);
    if (replaced)
      kestrine::log::warn(kLogTarget,
                          "The documentation of {} holds {} character(s) that XML does not allow; "
                          "they were replaced with U+FFFD",
                          item.documentation_id, replaced->count);
    auto parsed =
        xml_tree::parse_elements(replaced ? std::string_view(replaced->text) : *item.documentation);
    if (!parsed)
      return std::unexpected(parsed.error());
    // The lists below hold pointers into `elements`, so nothing may be added to it or removed from
    // it after this.
    elements = std::move(*parsed);
  }

  const Element *summary = nullptr, *remarks = nullptr, *returns = nullptr, *value = nullptr;
  std::vector<const Element *> params, type_params, exceptions, examples, see_also;
  bool exclude = false;
  // A repeated summary, remarks, returns or value element replaces the earlier one, so the last
  // wins; the elements gathered in lists keep their order in the comment.
  for (const Element &e : elements) {
    std::string_view name = e.name.view();
    if (name == "summary")
      summary = &e;
    else if (name == "remarks")
      remarks = &e;
    else if (name == "returns")
      returns = &e;
    else if (name == "value")
      value = &e;
    else if (name == "param")
      params.push_back(&e);
    else if (name == "typeparam")
      type_params.push_back(&e);
    else if (name == "exception")
      exceptions.push_back(&e);
    else if (name == "example")
      examples.push_back(&e);
    else if (name == "seealso")
      see_also.push_back(&e);
    else if (name == "exclude")
      exclude = true;
    // preliminary, threadsafety and every other element produce nothing
  }

  render::DocContent doc;
  if (summary)
    doc.summary = section_of(summary);
  if (remarks)
    doc.remarks = section_of(remarks);
  doc.type_parameters = type_parameter_docs(item.type_parameters, type_params);
  doc.parameters = parameter_docs(item.parameters, params);
  // A returns element on an item without a result is dropped, and a result without such an element
  // keeps its type with an empty section. The value below works the same way.
  if (item.returns)
    doc.returns = render::ReturnsDoc{type_ref(*item.returns), section_of(returns)};
  if (item.value_type)
    doc.value = render::ValueDoc{type_ref(*item.value_type), section_of(value)};
  for (const Element *e : exceptions)
    doc.exceptions.push_back({link_target(*e), section_of(e)});
  for (const Element *e : examples)
    doc.examples.push_back({section_of(e)});
  for (const Element *e : see_also)
    doc.see_also.push_back({link_target(*e), section_of(e)});
  // The tag alone makes the section; an absent or empty message leaves it present without content,
  // and a message without the tag is ignored.
  if (item.tags & kDeprecatedTag) {
    doc.deprecated = DocSection{};
    // The message of `deprecated 'Use X'` is the note's text.
    if (item.deprecation_message && !item.deprecation_message->empty())
      doc.deprecated->content.push_back(
          render::Block{render::Block::Paragraph{
                            {render::Inline{render::Inline::Text{*item.deprecation_message}, {}}}},
                        {}});
  }
  if (item.tags & kExperimentalTag)
    doc.experimental = DocSection{};
  doc.exclude = exclude;
  return doc;
}

} // namespace quillstone::transform::delphi
