// What a caller tells the page stylesheet about one transform: the mode (a page of
// generated documentation or one of the documentation editor's views), the header
// script, header and footer placed in every page, and the generator that turns each
// cross-reference into a link.
//
//   TransformOptions options{.header = "<b>Acme</b>", .hyperlink_generator = links,
//                            .show_syntax_definition = true, .mode = TransformMode::Page};
//   processor.set_parameters(options);  // nine parameters, GenerateHyperlink registered
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace quillstone::transform {

enum class TransformMode : uint8_t {
  Design = 0,         ///< documentation editor, design view, read-only
  EditableDesign = 1, ///< documentation editor, design view, editable
  Preview = 2,        ///< documentation editor, preview
  Page = 3,           ///< a page of generated documentation
};

/// True for the three editor modes.
constexpr bool is_doc_editor(TransformMode mode) { return mode != TransformMode::Page; }

/// Gives the stylesheets the HTML of one cross-reference. Called on the thread that runs
/// the transform, from any thread; shared by reference count.
class HyperlinkGenerator {
public:
  virtual ~HyperlinkGenerator() = default;
  /// The implementation's name and fields, for diagnostics.
  virtual std::string debug_text() const = 0;
  /// The HTML of the link to `cref`. `mode` is the stylesheet's link mode; the other
  /// three are the texts it proposes. An error fails the transform.
  virtual kestrine::Result<std::string> generate_hyperlink(std::string_view mode,
                                                           std::string_view cref,
                                                           std::string_view display_name,
                                                           std::string_view title) const = 0;
};

struct TransformOptions {
  std::optional<std::string> header_script{}; ///< markup placed in the head
  std::optional<std::string> header{};        ///< markup placed before the topic
  std::optional<std::string> footer{};        ///< markup placed after the topic
  std::shared_ptr<const HyperlinkGenerator> hyperlink_generator{}; ///< none: links stay plain text
  bool compact = false;
  bool show_syntax_definition = false;
  TransformMode mode = TransformMode::Page;
};

} // namespace quillstone::transform
