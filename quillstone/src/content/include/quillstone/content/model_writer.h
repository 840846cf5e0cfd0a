// The one description of the written form of the page and API models (model_json.h),
// over the kind of tree it is written into: `nlohmann::ordered_json` for the written
// form itself, and `ValueTree` (template_values.cpp) for the template values made
// straight from the records, without a JSON tree between them.
//
//   ModelWriter<nlohmann::ordered_json>::json_of(page)   // what json_of(page) gives
//
// `J` needs what the bodies use of ordered_json: `J()` (null), `J::object()`,
// `J::array()`, a J from a scalar, a text, a list of texts or a braced list of
// {key, value} pairs, `out[key] = value` and `push_back`. Used by the content and render libraries
// only.
#pragma once

#include <string>
#include <variant>

#include "quillstone/content/model_json.h"

namespace quillstone::render::detail {

// Turns the records of a page, an API reference or a table of contents into a tree of J values by
// recursive descent. A json_of overload builds the node for one record and calls the overloads of
// the records below it, while the put_ helpers and write_reference add members to an object the
// caller has already started, which is how nested records end up flattened. No state is kept
// between calls, and the order of the assignments is the order of the written members. Variants
// are taken apart with std::visit over a set of lambdas joined into one callable, or with
// std::get_if.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

using namespace ::quillstone::api;

// The alias named ordered_json hides the nlohmann type of the same name inside this class, so the
// bodies build J nodes. A call to json_of in here finds the static members first, which keeps the
// free functions of model_json.h out of overload resolution. A record that needs writing therefore
// needs an overload in this class. Bodies may call members declared further down, since they are
// compiled as if the class were complete.
template <class J> struct ModelWriter {
  using ordered_json = J;

  // Gives null for an absent text, for members whose key has to be there either way. Members that
  // may be missing are tested with an if at the call site instead.
  static ordered_json optional_text(const std::optional<std::string> &text) {
    return text ? ordered_json(*text) : ordered_json();
  }

  // Starting from array() rather than J() matters for an empty vector: the result is [], not null.
  // The overload of json_of is picked by T, so T needs one in this class.
  template <class T> static ordered_json list_of(const std::vector<T> &items) {
    ordered_json out = ordered_json::array();
    for (const T &item : items)
      out.push_back(json_of(item));
    return out;
  }

  // Adds nothing when the map is empty, so callers need no test of their own. The names come out
  // sorted because AttrMap is a std::map.
  static void put_attrs(ordered_json &out, const AttrMap &attrs) {
    if (attrs.empty())
      return;
    ordered_json map = ordered_json::object();
    for (const auto &[name, value] : attrs)
      map[name] = value;
    out["attrs"] = std::move(map);
  }

  // Members of an image after its tag: src, alt, title, attrs.
  static void put_image(ordered_json &out, const Image &image) {
    out["src"] = image.src;
    // The test is for presence, not for emptiness: an alt set to "" is written as "alt": "", and
    // only an unset one drops the key.
    if (image.alt)
      out["alt"] = *image.alt;
    if (image.title)
      out["title"] = *image.title;
    put_attrs(out, image.attrs);
  }

  // The inlines and the nested blocks go to different overloads, and a nested list comes back here
  // through its Block. The recursion ends because the records own their children by value and so
  // cannot form a cycle.
  static ordered_json json_of(const ListItem &item) {
    ordered_json out = ordered_json::object();
    out["content"] = json_of(item.content);
    if (!item.children.empty())
      out["children"] = json_of(item.children);
    return out;
  }
  static ordered_json json_of(const TaskItem &item) {
    ordered_json out = ordered_json::object();
    out["checked"] = item.checked;
    out["content"] = json_of(item.content);
    if (!item.children.empty())
      out["children"] = json_of(item.children);
    return out;
  }
  // The outer braces hold a single {key, value} pair, which makes an object with one member.
  static ordered_json json_of(const Term &term) { return {{"content", json_of(term.content)}}; }
  static ordered_json json_of(const Definition &definition) {
    return {{"content", json_of(definition.content)}};
  }
  // Both lists are written even when empty, so a group without definitions still has
  // "definitions": [].
  static ordered_json json_of(const DefinitionGroup &group) {
    ordered_json out = ordered_json::object();
    out["terms"] = list_of(group.terms);
    out["definitions"] = list_of(group.definitions);
    return out;
  }
  static ordered_json json_of(const TableCell &cell) {
    return {{"content", json_of(cell.content)}};
  }
  static ordered_json json_of(const TableRow &row) { return {{"cells", list_of(row.cells)}}; }

  // Adds to an object that already holds the owner's members, so the blocks sit beside "name" or
  // "type" and not one level deeper. With no blocks the object is left as it was.
  static void put_section(ordered_json &out, const DocSection &section) {
    if (!section.content.empty())
      out["content"] = json_of(section.content);
  }
  static ordered_json optional_type(const std::optional<api::TypeRef> &type) {
    return type ? json_of(*type) : ordered_json();
  }
  static ordered_json optional_target(const std::optional<LinkTarget> &target) {
    return target ? json_of(*target) : ordered_json();
  }

  static ordered_json json_of(const TypeParameterDoc &doc) {
    ordered_json out = ordered_json::object();
    out["name"] = doc.name;
    put_section(out, doc.section);
    return out;
  }
  // A parameter named "Canvas" with modifier "const", no type and no blocks becomes {"name":
  // "Canvas", "type": null, "modifier": "const"}: the type keeps its key, the other members vanish
  // when unset.
  static ordered_json json_of(const ParameterDoc &doc) {
    ordered_json out = ordered_json::object();
    out["name"] = doc.name;
    out["type"] = optional_type(doc.type);
    if (doc.modifier)
      out["modifier"] = *doc.modifier;
    if (doc.default_value)
      out["default_value"] = *doc.default_value;
    put_section(out, doc.section);
    return out;
  }
  // Shared by ReturnsDoc and ValueDoc, which have the same two members. Neither has a json_of
  // overload, so DocContent has to call this by name.
  template <class Doc> static ordered_json typed_section(const Doc &doc) {
    ordered_json out = ordered_json::object();
    out["type"] = optional_type(doc.type);
    put_section(out, doc.section);
    return out;
  }
  // The type here is a link target, not a TypeRef, so the key "type" appears on two levels:
  // {"type": {"type": "cref", "cref": "EFoo"}}, the inner one being the target's tag.
  static ordered_json json_of(const ExceptionDoc &doc) {
    ordered_json out = ordered_json::object();
    out["type"] = optional_target(doc.type);
    put_section(out, doc.section);
    return out;
  }
  // An example without blocks becomes {} and still takes its place in the list.
  static ordered_json json_of(const ExampleDoc &doc) {
    ordered_json out = ordered_json::object();
    put_section(out, doc.section);
    return out;
  }
  static ordered_json json_of(const SeeAlsoDoc &doc) {
    ordered_json out = ordered_json::object();
    out["target"] = optional_target(doc.target);
    put_section(out, doc.section);
    return out;
  }

  static ordered_json json_of(const BreadcrumbItem &item) {
    ordered_json out = ordered_json::object();
    out["title"] = item.title;
    if (item.uid)
      out["uid"] = *item.uid;
    if (item.href)
      out["href"] = *item.href;
    return out;
  }
  // The href is copied as stored and not derived from the id. Children come back here through
  // list_of, to whatever depth the outline has.
  static ordered_json json_of(const OutlineItem &item) {
    ordered_json out = ordered_json::object();
    out["id"] = item.id;
    out["title"] = item.title;
    out["href"] = item.href;
    if (!item.children.empty())
      out["children"] = list_of(item.children);
    return out;
  }
  static ordered_json json_of(const LinkTarget &target) {
    ordered_json out = ordered_json::object();
    out["type"] = link_target_tag(target);
    // There is a lambda for each alternative and no catch-all, so a new kind of target stops the
    // build here until it is given its members. Its tag comes separately, from link_target_tag.
    std::visit(Overloaded{
                   [&](const LinkTarget::Href &t) { out["href"] = t.href; },
                   [&](const LinkTarget::Cref &t) {
                     out["cref"] = t.cref;
                     // Without a resolved uid the key is missing rather than null, so a Cref of
                     // "Foo" gives {"type": "cref", "cref": "Foo"}.
                     if (t.resolved)
                       out["resolved"] = *t.resolved;
                   },
                   [&](const LinkTarget::Xref &t) { out["uid"] = t.uid; },
                   [&](const LinkTarget::Langword &t) { out["keyword"] = t.keyword; },
               },
               target.value);
    return out;
  }

  static ordered_json json_of(const Inline &in) {
    ordered_json out = ordered_json::object();
    // Most of the lambdas assign a whole new object to out and discard what it held. Anything
    // common to all inlines must therefore be added after the visit, as the marks are.
    std::visit(Overloaded{
                   [&](const Inline::Text &t) {
                     out = {{"type", "text"}, {"text", t.text}};
                   },
                   [&](const Inline::CData &t) {
                     out = {{"type", "c_data"}, {"text", t.text}};
                   },
                   [&](const Inline::HardBreak &) {
                     out = {{"type", "hard_break"}};
                   },
                   [&](const Inline::Code &t) {
                     out = {{"type", "code"}, {"code", t.code}};
                   },
                   [&](const Inline::Math &t) {
                     out = {{"type", "math"}, {"expression", t.expression}};
                   },
                   [&](const Inline::ParamRef &t) {
                     out = {{"type", "param_ref"}, {"name", t.name}};
                   },
                   [&](const Inline::TypeParamRef &t) {
                     out = {{"type", "type_param_ref"}, {"name", t.name}};
                   },
                   [&](const Link &link) {
                     // Built member by member because content and attrs may be left out. A link
                     // without a target has "target": null.
                     out["type"] = "link";
                     out["target"] = optional_target(link.target);
                     if (!link.content.empty())
                       out["content"] = json_of(link.content);
                     put_attrs(out, link.attrs);
                   },
                   [&](const Image &image) {
                     out["type"] = "image";
                     put_image(out, image);
                   },
               },
               in.kind);
    // Marks are written by enumerator, not in the order they were added: with Italic first and
    // Bold second the bits are 2 | 1 = 3, and the result is {"bold": true, "italic": true}. A mark
    // that is not set has no key, so false never appears.
    if (!in.marks.empty()) {
      ordered_json marks = ordered_json::object();
      // The bound must match the number of TextMark enumerators; a mark numbered at or above it
      // would be dropped silently.
      for (uint8_t m = 0; m < kTextMarkCount; ++m)
        if (in.marks.has(TextMark(m)))
          marks[std::string(text_mark_name(TextMark(m)))] = true;
      out["marks"] = std::move(marks);
    }
    return out;
  }

  static ordered_json json_of(const Inlines &inlines) { return list_of(inlines); }
  static ordered_json json_of(const Blocks &blocks) { return list_of(blocks); }

  // Unlike the inline lambdas, these add to out and do not replace it, so the tag each one sets
  // first leads the object.
  static ordered_json json_of(const Block &block) {
    ordered_json out = ordered_json::object();
    std::visit(Overloaded{
                   [&](const Block::Heading &b) {
                     out["type"] = "heading";
                     // The level is a uint8_t, which is usually a character type in C++; the cast
                     // makes J take it as a number.
                     out["level"] = int(b.level);
                     out["title"] = json_of(b.title);
                   },
                   [&](const Block::Paragraph &b) {
                     out["type"] = "paragraph";
                     out["content"] = json_of(b.content);
                   },
                   [&](const Block::OrderedList &b) {
                     out["type"] = "ordered_list";
                     out["items"] = list_of(b.items);
                   },
                   [&](const Block::UnorderedList &b) {
                     out["type"] = "unordered_list";
                     out["items"] = list_of(b.items);
                   },
                   [&](const Block::TaskList &b) {
                     out["type"] = "task_list";
                     out["items"] = list_of(b.items);
                   },
                   [&](const Block::DefinitionList &b) {
                     out["type"] = "definition_list";
                     out["items"] = list_of(b.items);
                   },
                   [&](const Block::Alert &b) {
                     out["type"] = "alert";
                     out["alert_type"] = alert_type_name(b.alert_type);
                     // An untitled alert has no "title" key, so a default one gives {"type":
                     // "alert", "alert_type": "note", "content": []}.
                     if (!b.title.empty())
                       out["title"] = json_of(b.title);
                     out["content"] = json_of(b.content);
                   },
                   [&](const Block::Code &b) {
                     out["type"] = "code";
                     // Inline code has the tag "code" as well; the language key, null when unset,
                     // exists only in the block form.
                     out["language"] = optional_text(b.language);
                     out["code"] = b.code;
                   },
                   [&](const Block::Quote &b) {
                     out["type"] = "quote";
                     out["content"] = json_of(b.content);
                   },
                   [&](const Block::Figure &b) {
                     out["type"] = "figure";
                     // The image sits in an object of its own without a "type" tag, unlike an
                     // inline image. Its attrs stay inside that object, while the attrs of the
                     // figure block go on the outer one.
                     ordered_json image = ordered_json::object();
                     put_image(image, b.image);
                     out["image"] = std::move(image);
                     if (!b.caption.empty())
                       out["caption"] = json_of(b.caption);
                   },
                   [&](const Block::Table &b) {
                     out["type"] = "table";
                     // A missing header is null, whereas a header row without cells is {"cells":
                     // []}. Body rows follow another rule and lose their key when there are none.
                     out["header"] = b.header ? json_of(*b.header) : ordered_json();
                     if (!b.rows.empty())
                       out["rows"] = list_of(b.rows);
                   },
                   [&](const Block::Details &b) {
                     out["type"] = "details";
                     // Written even when false, in contrast to flags such as exclude and
                     // trailing_slash, which appear only when true.
                     out["open"] = b.open;
                     out["summary"] = json_of(b.summary);
                     out["content"] = json_of(b.content);
                   },
                   [&](const Block::Divider &) { out["type"] = "divider"; },
               },
               block.kind);
    // Done once after the visit, so attributes come last for every kind of block, dividers
    // included.
    put_attrs(out, block.attrs);
    return out;
  }

  static ordered_json json_of(const DocSection &section) {
    ordered_json out = ordered_json::object();
    put_section(out, section);
    return out;
  }

  // Optional sections are tested for presence and lists for emptiness. A summary that is set but
  // has no blocks gives "summary": {}, and a doc with nothing set gives {}.
  static ordered_json json_of(const DocContent &doc) {
    ordered_json out = ordered_json::object();
    if (doc.summary)
      out["summary"] = json_of(*doc.summary);
    if (doc.remarks)
      out["remarks"] = json_of(*doc.remarks);
    if (!doc.type_parameters.empty())
      out["type_parameters"] = list_of(doc.type_parameters);
    if (!doc.parameters.empty())
      out["parameters"] = list_of(doc.parameters);
    if (doc.returns)
      out["returns"] = typed_section(*doc.returns);
    if (doc.value)
      out["value"] = typed_section(*doc.value);
    if (!doc.exceptions.empty())
      out["exceptions"] = list_of(doc.exceptions);
    if (!doc.examples.empty())
      out["examples"] = list_of(doc.examples);
    if (!doc.see_also.empty())
      out["see_also"] = list_of(doc.see_also);
    if (doc.deprecated)
      out["deprecated"] = json_of(*doc.deprecated);
    if (doc.experimental)
      out["experimental"] = json_of(*doc.experimental);
    if (doc.exclude)
      out["exclude"] = true;
    // The value is a real nlohmann tree whatever J is, so J must also be assignable from one. An
    // extra that is set but holds a JSON null still writes its key.
    if (doc.extra)
      out["extra"] = *doc.extra;
    return out;
  }

  static ordered_json json_of(const PageContent &content) {
    if (const auto *conceptual = std::get_if<Conceptual>(&content))
      return {{"template", "Conceptual"}, {"content", json_of(conceptual->content)}};
    // A reference is flattened: the tag goes in first, then write_reference adds its members to
    // the same object, beside "template". Conceptual blocks stay under "content".
    ordered_json out = ordered_json::object();
    out["template"] = "Reference";
    // With two alternatives, a failed get_if for Conceptual leaves only Reference. A third
    // alternative would make this std::get throw, so it needs a branch before this point.
    write_reference(out, std::get<api::Reference>(content));
    return out;
  }

  static ordered_json json_of(const Page &page) {
    ordered_json out = ordered_json::object();
    out["uid"] = page.uid;
    out["slug"] = page.slug;
    out["title"] = page.title;
    if (page.summary)
      out["summary"] = *page.summary;
    if (page.description)
      out["description"] = *page.description;
    if (!page.keywords.empty())
      out["keywords"] = page.keywords;
    if (!page.tags.empty())
      out["tags"] = page.tags;
    // The breadcrumb object and its items are written even for a page without entries, giving
    // {"items": []}, so a reader can go through the list without testing for it.
    ordered_json breadcrumb = ordered_json::object();
    breadcrumb["items"] = list_of(page.breadcrumb.items);
    if (page.breadcrumb.trailing_slash)
      breadcrumb["trailing_slash"] = true;
    out["breadcrumb"] = std::move(breadcrumb);
    out["outline"] = {{"items", list_of(page.outline.items)}};
    out["content"] = json_of(page.content);
    return out;
  }

  static ordered_json json_of(const Site &site) {
    ordered_json out = ordered_json::object();
    out["title"] = site.title;
    out["url"] = optional_text(site.url);
    // The two branches of the conditional need one common type, hence the explicit ordered_json on
    // both sides.
    out["footer"] =
        site.footer ? ordered_json{{"class", site.footer->css_class}, {"html", site.footer->html}}
                    : ordered_json();
    return out;
  }

  // Extends the page's own object, so a key added here that matches one of the page's would
  // overwrite it. The members of the page content cannot clash, as they lie one level down under
  // "content". Both pointers are dereferenced without a test.
  static ordered_json json_of(const PageContext &context) {
    ordered_json out = json_of(*context.page);
    out["toc_path"] = optional_text(context.toc_path);
    out["toc_key"] = optional_text(context.toc_key);
    out["search_index_path"] = optional_text(context.search_index_path);
    out["site"] = json_of(*context.site);
    return out;
  }

  static ordered_json json_of(const TocItem &item) {
    ordered_json out = ordered_json::object();
    out["title"] = item.title;
    if (item.uid)
      out["uid"] = *item.uid;
    if (item.slug)
      out["slug"] = *item.slug;
    if (item.href)
      out["href"] = *item.href;
    if (!item.children.empty())
      out["children"] = list_of(item.children);
    return out;
  }

  static ordered_json json_of(const TocScriptContext &context) {
    ordered_json out = ordered_json::object();
    out["toc_key"] = context.toc_key;
    out["path"] = context.path;
    out["items"] = list_of(context.items);
    return out;
  }
  // Calls json_of for each reference, which calls back here for type arguments. TList with the
  // argument Integer gives a "TList" object whose "type_args" holds one "Integer" object, and that
  // one has no "type_args" key.
  static ordered_json refs(const std::vector<TypeRef> &list) {
    ordered_json out = ordered_json::array();
    for (const TypeRef &r : list)
      out.push_back(json_of(r));
    return out;
  }

  // Writes into the caller's object so that uid, slug and name stand at the top level of details
  // and summaries alike. Callers run it before adding their own members, which keeps the symbol's
  // in front.
  static void put_symbol(ordered_json &out, const Symbol &s) {
    out["uid"] = s.uid;
    out["slug"] = s.slug;
    out["name"] = s.name;
    out["full_name"] = s.full_name;
    if (!s.tags.empty()) {
      ordered_json tags = ordered_json::array();
      // Walks the tag numbers upwards, so the list order is fixed by the enumeration. Only tags
      // below kSymbolTagCount can be written.
      for (uint8_t t = 0; t < kSymbolTagCount; ++t)
        if (s.tags.has(SymbolTag(t)))
          tags.push_back(symbol_tag_name(SymbolTag(t)));
      out["tags"] = std::move(tags);
    }
    if (!s.attributes.empty())
      out["attributes"] = refs(s.attributes);
  }

  // Shared by single members and whole references, which is why it fills an existing object
  // instead of returning one.
  static void put_details(ordered_json &out, const MemberDetails &d) {
    put_symbol(out, d.symbol);
    if (!d.metadata.empty()) {
      ordered_json list = ordered_json::array();
      // The pushed braces hold two pairs, so each entry is one object with "name" and "value", not
      // two separate elements.
      for (const Meta &m : d.metadata)
        list.push_back({{"name", m.name}, {"value", json_of(m.value)}});
      out["metadata"] = std::move(list);
    }
    if (!d.declarations.empty()) {
      ordered_json list = ordered_json::array();
      for (const Declaration &decl : d.declarations)
        list.push_back({{"language", decl.language}, {"code", decl.code}});
      out["declarations"] = std::move(list);
    }
    // The relationships key is there even when there are none, as {}; metadata, declarations and
    // documentation disappear instead.
    out["relationships"] = json_of(d.relationships);
    if (d.documentation)
      out["documentation"] = json_of(*d.documentation);
  }
  static ordered_json json_of(const TypeRef &ref) {
    ordered_json out = ordered_json::object();
    out["name"] = ref.name;
    out["uid"] = ref.uid ? ordered_json(*ref.uid) : ordered_json();
    out["url"] = ref.url ? ordered_json(*ref.url) : ordered_json();
    if (!ref.type_args.empty())
      out["type_args"] = refs(ref.type_args);
    return out;
  }

  static ordered_json json_of(const Symbol &symbol) {
    ordered_json out = ordered_json::object();
    put_symbol(out, symbol);
    return out;
  }

  // Each relation has a key only when it holds something, so a reader must expect any of them to
  // be missing.
  static ordered_json json_of(const Relationships &r) {
    ordered_json out = ordered_json::object();
    if (r.containing_type)
      out["containing_type"] = json_of(*r.containing_type);
    if (!r.base_types.empty())
      out["base_types"] = refs(r.base_types);
    if (!r.derived_types.empty())
      out["derived_types"] = refs(r.derived_types);
    if (!r.implements.empty())
      out["implements"] = refs(r.implements);
    if (!r.implemented_by.empty())
      out["implemented_by"] = refs(r.implemented_by);
    if (r.overrides)
      out["overrides"] = json_of(*r.overrides);
    if (!r.overridden_by.empty())
      out["overridden_by"] = refs(r.overridden_by);
    return out;
  }

  static ordered_json json_of(const MemberDetails &details) {
    ordered_json out = ordered_json::object();
    put_details(out, details);
    return out;
  }

  static ordered_json json_of(const MemberSummary &summary) {
    ordered_json out = ordered_json::object();
    put_symbol(out, summary.symbol);
    if (summary.inherited_type)
      out["inherited_type"] = json_of(*summary.inherited_type);
    // The summary keeps its key and is null when unset, while inherited_type above is left out.
    out["summary"] = summary.summary ? json_of(*summary.summary) : ordered_json();
    return out;
  }

  static ordered_json json_of(const MemberGroup &group) {
    ordered_json out = ordered_json::object();
    out["id"] = group.id;
    out["title"] = group.title;
    ordered_json members = ordered_json::array();
    // The vector type held by the variant decides the tag, even when it is empty: a group holding
    // no MemberDetails is still "full", with "members": []. The written order is id, title, type,
    // members.
    if (const auto *full = std::get_if<std::vector<MemberDetails>>(&group.members)) {
      out["type"] = "full";
      for (const MemberDetails &d : *full)
        members.push_back(json_of(d));
    } else {
      out["type"] = "summary";
      for (const MemberSummary &s : std::get<std::vector<MemberSummary>>(group.members))
        members.push_back(json_of(s));
    }
    out["members"] = std::move(members);
    return out;
  }

  static ordered_json json_of(const Reference &reference) {
    ordered_json out = ordered_json::object();
    write_reference(out, reference);
    return out;
  }

  // Kept apart from json_of so that page content can put its "template" tag into the object first.
  // Overloads are written with full details, like the main member, but nested in a list.
  static void write_reference(ordered_json &out, const Reference &reference) {
    put_details(out, reference.details);
    if (!reference.overloads.empty()) {
      ordered_json list = ordered_json::array();
      for (const MemberDetails &d : reference.overloads)
        list.push_back(json_of(d));
      out["overloads"] = std::move(list);
    }
    if (!reference.member_groups.empty()) {
      ordered_json list = ordered_json::array();
      for (const MemberGroup &g : reference.member_groups)
        list.push_back(json_of(g));
      out["member_groups"] = std::move(list);
    }
  }
};

} // namespace quillstone::render::detail
