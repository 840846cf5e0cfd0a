/*
 * Writes the XML document of one topic: title, container, api block, member groups and
 * documentation. write_topic_xml fetches the metadata of the index or of a symbol, and
 * write_topic_body passes it through the helpers to one XmlWriter. Each helper closes the elements
 * it opens, which keeps the nesting right across calls. Plain strings go through text() to be
 * escaped, while strings that are markup already go through raw().
 */
#include "quillstone/render/html/topic_xml.h"

#include <algorithm>
#include <array>
#include <vector>

#include <utf8proc.h>

#include "kestrine/analysis/item_group.h"
#include "quillstone/transform/topic_transform.h"

namespace quillstone::render::html {

namespace analysis = kestrine::analysis;
namespace bits = kestrine::analysis::metadata_bits;

namespace {

// Tags of an item (`ItemMetadata::tags`).
constexpr uint8_t kDeprecatedTag = 1u << 0;
constexpr uint8_t kOverloadTag = 1u << 4;
constexpr uint8_t kStaticTag = 1u << 6;

// An id that starts with '!' has no target, so type references and member summaries show its name
// as text without a see element.
bool unresolved(std::string_view cref) { return cref.starts_with('!'); }

// The name a relation entry shows: the fully qualified name, or the name when the
// metadata has none.
std::string_view qualified(const analysis::MetadataLink &link) {
  return link.full_name.empty() ? std::string_view(link.name) : std::string_view(link.full_name);
}

void write_type(XmlWriter &w, const analysis::MetadataType &type) {
  if (const auto *text = std::get_if<analysis::MetadataType::Text>(&type.value))
    w.text(text->text);
  else
    write_type_ref(w, std::get<analysis::MetadataTypeRef>(type.value));
}

void write_relation(XmlWriter &w, std::string_view element, std::string_view name,
                    const analysis::MetadataLink &link) {
  w.start_element(element);
  w.attribute("name", name);
  w.attribute("id", link.id);
  w.end_element();
}

// An inherited-from or overridden symbol in a member's summary.
void write_reference(XmlWriter &w, const analysis::MetadataLink &link) {
  if (unresolved(link.id)) {
    w.text(qualified(link));
    return;
  }
  w.start_element("see");
  w.attribute("cref", link.id);
  w.text(qualified(link));
  w.end_element();
}

// Removes just the two exact tags and keeps other markup. write_member opens its own summary
// element, so tags left in the text would nest a second one.
std::string without_summary_tags(std::string_view summary) {
  std::string out;
  out.reserve(summary.size());
  for (size_t i = 0; i < summary.size();) {
    if (summary.compare(i, 9, "<summary>") == 0)
      i += 9;
    else if (summary.compare(i, 10, "</summary>") == 0)
      i += 10;
    else
      out += summary[i++];
  }
  return out;
}

// Changes A to Z and copies other bytes, so the result does not depend on the locale and UTF-8
// sequences stay intact.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

// The parameter list that tells one overload from the others ("(Integer, string)"); empty
// for any other item and for an overload without parameters.
std::string overload_parameters(const analysis::ItemMetadata &item) {
  if (!(item.tags & kOverloadTag))
    return {};
  // Relies on the signature title starting with the item's name: what follows the name is the
  // parameter list.
  return transform::delphi::signature_title(item).substr(item.name.size());
}

// The page title, with the parameter list after the name on an overload's page:
// "TChecker.AreEqual(Integer, Integer) Method".
std::string page_title(const analysis::SymbolMetadata &m) {
  const std::string parameters = overload_parameters(m.item);
  const std::string_view kind = analysis::metadata_item_kind_name(m.item.kind);
  const std::string_view title = m.title;
  // The size test also guards the subtraction below, which would wrap around for a title that is
  // nothing but the kind.
  if (parameters.empty() || !title.ends_with(kind) || title.size() <= kind.size())
    return m.title;
  // The extra 1 is the space before the kind. "TChecker.AreEqual Method" has 24 characters and
  // "Method" has 6, so the name is the first 17 and the rest, " Method", goes behind the
  // parameters.
  const std::string_view name = title.substr(0, title.size() - kind.size() - 1);
  return std::string(name) + parameters + std::string(title.substr(name.size()));
}

void write_member(XmlWriter &w, const analysis::MemberMetadata &member) {
  const analysis::ItemMetadata &item = member.item;
  w.start_element("member");
  w.attribute("name", item.name + overload_parameters(item));
  // The kind is in lower case here ("method"), whereas write_api writes the kind name unchanged.
  w.attribute("type", lower_ascii(analysis::metadata_item_kind_name(item.kind)));
  w.attribute("id", item.documentation_id);
  w.attribute("title", item.full_name);
  w.attribute("visibility", visibility_name(item.visibility));
  w.attribute("inherited", member.inherited_from ? "true" : "false");
  w.attribute("static", (item.tags & kStaticTag) ? "true" : "false");
  w.start_element("doc");
  w.start_element("summary");
  // The notes come before the summary, in this order, so a deprecated overload reads "Overloaded.
  // Deprecated. " and then its text. They go through raw() like the summary, since the second one
  // holds markup.
  if (item.tags & kOverloadTag)
    w.raw("Overloaded. ");
  if (item.tags & kDeprecatedTag)
    w.raw("<b>Deprecated</b>. ");
  if (member.summary)
    w.raw(without_summary_tags(*member.summary));
  // A member that is both inherited and an override is reported as inherited. The label and the
  // link must make the same choice, or the text would name the wrong relation.
  if (member.inherited_from || member.overrides) {
    w.text(member.inherited_from ? " (Inherited from " : " (Overrides ");
    write_reference(w, member.inherited_from ? *member.inherited_from : *member.overrides);
    w.text(")");
  }
  w.end_element();
  w.end_element();
  w.end_element();
}

void write_groups(XmlWriter &w, const analysis::SymbolMetadata &m) {
  // One bucket for each group, indexed by the enum value, which is cast back below to get the
  // title. The pointers refer to m.members, so m must outlive this call's use of them.
  std::array<std::vector<const analysis::MemberMetadata *>, analysis::kMetadataItemGroupCount>
      groups;
  for (const analysis::MemberMetadata &member : m.members)
    groups[static_cast<size_t>(analysis::metadata::item_group(member.item.kind))].push_back(
        &member);
  // Values of an enumeration stay in the order of the metadata. Members of other types are sorted
  // by name, with a stable sort so that overloads, which share a name, keep their order among
  // themselves.
  const bool keep_order = analysis::metadata::is_enumeration(m.item.kind);
  w.start_element("groups");
  for (size_t g = 0; g < groups.size(); ++g) {
    auto &members = groups[g];
    if (members.empty())
      continue;
    if (!keep_order)
      std::stable_sort(members.begin(), members.end(),
                       [](const auto *a, const auto *b) { return a->item.name < b->item.name; });
    w.start_element("group");
    w.attribute("name",
                analysis::metadata::item_group_title(static_cast<analysis::MetadataItemGroup>(g)));
    for (const analysis::MemberMetadata *member : members)
      write_member(w, *member);
    w.end_element();
  }
  w.end_element();
}

void write_inheritance(XmlWriter &w, const analysis::MetadataRelations &r) {
  // The metadata lists ancestors nearest first; the document nests them outermost first.
  for (auto it = r.ancestors.rbegin(); it != r.ancestors.rend(); ++it) {
    // Left open on purpose so that the next, nearer ancestor nests inside. For the list TEntity,
    // TObject the outer element is TObject and the inner one TEntity; the loop below closes as
    // many as were opened.
    w.start_element("ancestor");
    w.attribute("name", qualified(*it));
    w.attribute("id", it->id);
  }
  for (size_t i = 0; i < r.ancestors.size(); ++i)
    w.end_element();
  for (const analysis::MetadataLink &l : r.derived_types)
    write_relation(w, "derivedType", qualified(l), l);
  for (const analysis::MetadataLink &l : r.interfaces)
    write_relation(w, "implements", qualified(l), l);
  for (const analysis::MetadataLink &l : r.implements)
    write_relation(w, "implements", qualified(l), l);
  // Sorts pointers because the relations are const. The order follows the qualified name although
  // the entry shows the short one.
  std::vector<const analysis::MetadataLink *> implemented_by;
  for (const analysis::MetadataLink &l : r.implemented_by)
    implemented_by.push_back(&l);
  std::stable_sort(implemented_by.begin(), implemented_by.end(),
                   [](const auto *a, const auto *b) { return qualified(*a) < qualified(*b); });
  for (const analysis::MetadataLink *l : implemented_by)
    write_relation(w, "implementedBy", l->name, *l);
  if (r.overrides)
    write_relation(w, "overrides", qualified(*r.overrides), *r.overrides);
}

void write_api(XmlWriter &w, const analysis::SymbolMetadata &m, uint16_t page_options) {
  const analysis::ItemMetadata &item = m.item;
  w.start_element("api");
  w.attribute("name", item.name);
  w.attribute("fullName", item.full_name);
  w.attribute("id", item.documentation_id);
  w.attribute("type", analysis::metadata_item_kind_name(item.kind));
  // An empty list that is present still writes the enclosing element, unlike the parameters below,
  // where an empty list writes nothing.
  if (item.type_parameters) {
    w.start_element("typeParameters");
    for (const std::string &name : *item.type_parameters) {
      w.start_element("typeParameter");
      w.attribute("name", name);
      w.end_element();
    }
    w.end_element();
  }
  if (!item.parameters.empty()) {
    w.start_element("parameters");
    for (const analysis::ParameterMetadata &p : item.parameters) {
      w.start_element("parameter");
      w.attribute("name", p.name);
      // A parameter without a type is written with its name alone.
      if (p.type) {
        w.start_element("type");
        write_type(w, *p.type);
        w.end_element();
      }
      w.end_element();
    }
    w.end_element();
  }
  if (item.returns) {
    w.start_element("returns");
    w.start_element("type");
    write_type_ref(w, *item.returns);
    w.end_element();
    w.end_element();
  }
  if (item.value_type) {
    w.start_element("value");
    w.start_element("type");
    write_type(w, *item.value_type);
    w.end_element();
    w.end_element();
  }
  w.element_with_text("prototype", item.declaration);
  // The relations are left out of the document unless the page options ask for them.
  if (page_options & bits::kRelations)
    write_inheritance(w, m.relations);
  w.end_element();
}

// A negative value stands for no character: the start of the title, or a byte that is not UTF-8.
bool is_letter_case(utf8proc_int32_t c, utf8proc_category_t category) {
  return c >= 0 && utf8proc_category(c) == category;
}

} // namespace

// Values above 4 are also reported as published, so the result is never empty.
std::string_view visibility_name(uint8_t visibility) {
  switch (visibility) {
  case 0:
  case 1: return "private";
  case 2:
  case 3: return "protected";
  case 4: return "public";
  default: return "published";
  }
}

// Returns escaped markup with optional line breaks, so the caller must write it with raw(); text()
// would escape it a second time. "TList.AddItem" may break before the dot and before "Item".
std::string title_markup(std::string_view title) {
  std::string out;
  out.reserve(title.size() + 16);
  utf8proc_int32_t previous = -1;
  size_t i = 0;
  while (i < title.size()) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(title.data() + i),
                         static_cast<utf8proc_ssize_t>(title.size() - i), &c);
    // Advancing by one byte keeps the loop moving past bad input, and resetting c stops that byte
    // from counting as a letter.
    if (n <= 0) { // not UTF-8: copy the byte as it is
      n = 1;
      c = -1;
    }
    // A break is allowed before a dot and between a lower-case and an upper-case letter. Two
    // capitals in a row, as in "TList", stay together.
    if (c == '.' ||
        (is_letter_case(previous, UTF8PROC_CATEGORY_LL) && is_letter_case(c, UTF8PROC_CATEGORY_LU)))
      out += "<wbr />";
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '\'': out += "&apos;"; break;
    case '"': out += "&quot;"; break;
    default: out.append(title, i, static_cast<size_t>(n));
    }
    previous = c;
    i += static_cast<size_t>(n);
  }
  return out;
}

void write_type_ref(XmlWriter &w, const analysis::MetadataTypeRef &type) {
  const std::string &cref = type.link.id;
  const std::string &display = type.link.name;
  if (unresolved(cref)) {
    w.text(display);
  } else {
    w.start_element("see");
    w.attribute("cref", cref);
    // With type arguments the link text ends before the '<', because the arguments are written
    // below with links of their own: "TList<TItem>" becomes a link reading "TList" followed by a
    // bracketed list. A name without '<' is taken whole, since find then returns npos.
    w.text(type.type_args.empty() ? std::string_view(display)
                                  : std::string_view(display).substr(0, display.find('<')));
    w.end_element();
  }
  if (type.type_args.empty())
    return;
  w.text("<");
  for (size_t i = 0; i < type.type_args.size(); ++i) {
    if (i > 0)
      w.text(",");
    // An argument can be a type reference again, so nested generics recurse through write_type
    // back into this function.
    write_type(w, type.type_args[i]);
  }
  w.text(">");
}

void write_topic_body(XmlWriter &w, const analysis::SymbolMetadata &m, uint16_t page_options) {
  w.start_element("topic");
  w.start_element("title");
  w.raw(title_markup(page_title(m)));
  w.end_element();
  // The unit is preferred to the package, and the kind written below repeats that test. With
  // neither, the topic has no moduleName and no container.
  const std::optional<analysis::MetadataRef> &container = m.unit ? m.unit : m.package;
  if (container) {
    w.element_with_text("moduleName", container->name);
    w.start_element("container");
    w.element_with_text("id", container->id);
    w.element_with_text("name", container->name);
    w.element_with_text("kind", m.unit ? "Unit" : "Package");
    w.end_element();
  }
  write_api(w, m, page_options);
  write_groups(w, m);
  // The element is written even when the item has no documentation. The documentation is inserted
  // as markup, so it has to be well formed for the topic to be.
  w.start_element("doc");
  if (m.item.documentation)
    w.raw(*m.item.documentation);
  w.end_element();
  w.end_element();
}

void write_topic_xml(XmlWriter &w, const TopicBuilderContext &context, const PageSubject &subject,
                     uint16_t page_options) {
  // The page options are used twice: here they are passed to the metadata builder, and
  // write_topic_body uses them to decide on the relations.
  analysis::SymbolMetadata metadata =
      std::holds_alternative<IndexSubject>(subject)
          ? analysis::MetadataBuilder::index_metadata(
                context.options, context.db, context.title ? *context.title : kDefaultIndexTitle,
                page_options)
          : analysis::MetadataBuilder::symbol_metadata(context.options, context.db,
                                                       std::get<kestrine::types::SymId>(subject),
                                                       page_options);
  write_topic_body(w, metadata, page_options);
}

} // namespace quillstone::render::html
