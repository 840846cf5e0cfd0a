/*
 * Sorts the child elements of a comment's root into page sections and supplies the titles of
 * sections and notes. split_sections first groups the elements by kind through kKinds and then
 * emits the groups that are not empty in kPresentationOrder, so the order in the comment matters
 * only within a group. Elements with names outside the table are skipped.
 */
#include "kestrine/analysis/doc_section.h"

#include <array>

namespace kestrine::analysis::doc::section {

namespace {

struct KindRow {
  SectionKind kind;
  std::string_view element;
  // When true, a later element of this kind replaces the earlier one instead of joining it.
  bool kept_once;
  std::optional<std::string_view> title;
};

// By declaration order (the kind's value indexes this table).
constexpr std::array<KindRow, 11> kKinds{{
    {SectionKind::Summary, "summary", true, std::nullopt},
    {SectionKind::Preliminary, "preliminary", true, std::nullopt},
    {SectionKind::Examples, "example", false, "Examples"},
    {SectionKind::Remarks, "remarks", true, "Remarks"},
    {SectionKind::ThreadSafety, "threadsafety", true, "Thread Safety"},
    {SectionKind::TypeParameters, "typeparam", false, "Type Parameters"},
    {SectionKind::Parameters, "param", false, "Parameters"},
    {SectionKind::Returns, "returns", true, "Returns"},
    {SectionKind::Value, "value", true, "Value"},
    {SectionKind::Exceptions, "exception", false, "Exceptions"},
    {SectionKind::SeeAlso, "seealso", false, "See Also"},
}};

// A kind missing from this list would be collected by split_sections but not emitted.
constexpr std::array<SectionKind, 11> kPresentationOrder{
    SectionKind::Summary,      SectionKind::Preliminary,    SectionKind::Remarks,
    SectionKind::Examples,     SectionKind::TypeParameters, SectionKind::Parameters,
    SectionKind::Returns,      SectionKind::Value,          SectionKind::Exceptions,
    SectionKind::ThreadSafety, SectionKind::SeeAlso,
};

struct NoteRow {
  std::string_view type;
  std::string_view title;
};

constexpr std::array<NoteRow, 11> kNotes{{
    {"tip", "Tip"},
    {"bcb", "C++ Builder Note"},
    {"note", "Note"},
    {"caller", "Notes to Callers"},
    {"delphi", "Delphi Note"},
    {"inherit", "Notes to Inheritors"},
    {"caution", "Caution"},
    {"warning", "Warning"},
    {"security", "Security Note"},
    {"implement", "Notes to Implementers"},
    {"important", "Important Note"},
}};

} // namespace

std::optional<std::string_view> title(SectionKind kind) {
  return kKinds[static_cast<size_t>(kind)].title;
}

std::vector<Section> split_sections(const xml_tree::Node &root) {
  std::array<std::vector<xml_tree::Node>, kKinds.size()> found;
  for (std::optional<xml_tree::Node> child = root.first_child(); child;
       child = child->next_sibling()) {
    if (!child->is_element())
      continue;
    std::string_view name = child->tag_name();
    for (const KindRow &row : kKinds) {
      if (row.element != name)
        continue;
      auto &nodes = found[static_cast<size_t>(row.kind)];
      // Clearing first makes the last one win: of two remarks elements, the second remains.
      if (row.kept_once)
        nodes.clear();
      nodes.push_back(*child);
      break;
    }
  }
  std::vector<Section> sections;
  for (SectionKind kind : kPresentationOrder) {
    auto &nodes = found[static_cast<size_t>(kind)];
    if (!nodes.empty())
      sections.push_back(Section{kind, std::move(nodes)});
  }
  return sections;
}

std::string_view note_title(std::string_view type) {
  // These are the lengths of the keys in kNotes, so a type of any other length skips the search. A
  // new key of, say, five characters needs its own case here, or it would not be found.
  switch (type.size()) {
  case 3:
  case 4:
  case 6:
  case 7:
  case 8:
  case 9:
    for (const NoteRow &row : kNotes)
      if (row.type == type)
        return row.title;
    break;
  default: break;
  }
  // An unknown type serves as its own title, and the result then borrows the caller's string.
  return type;
}

} // namespace kestrine::analysis::doc::section
