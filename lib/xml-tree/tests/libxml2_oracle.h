// libxml2 as the well-formedness oracle of the element tree, for the differential test
// and the fuzzer.
//
// Both sides are reduced to a comparable outline: element names and attribute names in
// document order, and the text with every whitespace byte removed (the tree trims
// whitespace at element edges, libxml2 keeps it). libxml2 reads without DTDs, network
// or entity substitution.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xml_tree::testing {

/// libxml2's outline of `doc`, or none when it is not well-formed.
std::optional<std::string> libxml2_outline(std::string_view doc);

/// The element tree's outline of `doc` as one root element, or none when it fails.
std::optional<std::string> tree_outline(std::string_view doc);

/// The DOM's outline of `doc`, or none when it fails for any reason but an undeclared
/// namespace prefix (which libxml2 reports without failing); then "prefix".
std::optional<std::string> dom_outline(std::string_view doc);

/// Empty when the two agree on `doc`: whenever libxml2 finds it well-formed, the tree
/// and the DOM accept it with the same outline (so every tree failure is a libxml2
/// failure too).
/// The tree may accept more (it reads fragments and does not check characters).
/// Inputs with a DOCTYPE are not compared (their entities would be libxml2's alone),
/// nor inputs with NUL bytes (libxml2 may stop reading at one).
/// Otherwise a description of the disagreement.
std::string disagreement(std::string_view doc);

} // namespace xml_tree::testing
