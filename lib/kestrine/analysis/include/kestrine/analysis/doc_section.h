// The standard sections of a documentation comment, taken from the direct children of
// its root element and given in presentation order.
//
//   <doc><remarks>R</remarks><param name="a"/><summary>S</summary><param name="b"/></doc>
//   split_sections(root)  ->  Summary [summary], Remarks [remarks], Parameters [a, b]
//
// Children are matched by local name, case-sensitively; grandchildren are never looked
// at. Sections hold node handles into the caller's document and must not outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xml_tree/dom.h"

namespace kestrine::analysis::doc::section {

/// The kinds in declaration order; `Section`s come in presentation order instead.
enum class SectionKind : uint8_t {
  Summary = 0,
  Preliminary,
  Examples,
  Remarks,
  ThreadSafety,
  TypeParameters,
  Parameters,
  Returns,
  Value,
  Exceptions,
  SeeAlso,
};

/// The heading of a section: "Remarks", "Thread Safety", "See Also", ...; none for
/// Summary and Preliminary.
std::optional<std::string_view> title(SectionKind kind);

/// One section: for the kinds kept once, the last element of that name; for the others
/// every element of that name in document order. Never empty.
struct Section {
  SectionKind kind;
  std::vector<xml_tree::Node> nodes;
};

/// The sections of `root`, in the order Summary, Preliminary, Remarks, Examples,
/// TypeParameters, Parameters, Returns, Value, Exceptions, ThreadSafety, SeeAlso, each
/// present only when the root has its element. Never fails.
std::vector<Section> split_sections(const xml_tree::Node &root);

/// The title of a note type ("caution" -> "Caution", "bcb" -> "C++ Builder Note"); any
/// other text, a different letter case included, is returned unchanged.
std::string_view note_title(std::string_view type);

} // namespace kestrine::analysis::doc::section
