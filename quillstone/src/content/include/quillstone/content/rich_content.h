// The rich text of the learn theme's pages: blocks (paragraphs, lists, code, tables,
// alerts, ...) holding inlines (text, code, references, links, images) that carry a
// set of text marks. A documentation comment becomes these records once, and every
// page template reads them in their written form (model_json.h):
//
//   Block{Paragraph{{Inline{Inline::Text{"Draws"}, MarkSet().with(TextMark::Bold)}}}}
//   -> {"type": "paragraph", "content": [{"type": "text", "text": "Draws",
//                                          "marks": {"bold": true}}]}
//
// Records are plain values that own everything below them; a tree, no sharing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillstone::render {

/// Further attributes of a block, link or image element; written in key order.
using AttrMap = std::map<std::string, std::string>;

/// A mark on an inline; the value is its bit in a `MarkSet`.
enum class TextMark : uint8_t {
  Bold,
  Italic,
  Underline,
  Strikethrough,
  Highlight,
  Superscript,
  Subscript
};
inline constexpr uint8_t kTextMarkCount = 7;
/// "bold", "italic", ...
std::string_view text_mark_name(TextMark mark);

/// A set of marks, seven bits.
class MarkSet {
public:
  constexpr MarkSet() = default;
  constexpr MarkSet with(TextMark m) const { return MarkSet(uint8_t(bits_ | (1u << uint8_t(m)))); }
  constexpr bool has(TextMark m) const { return bits_ & (1u << uint8_t(m)); }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint8_t bits() const { return bits_; }
  friend constexpr bool operator==(MarkSet, MarkSet) = default;

private:
  constexpr explicit MarkSet(uint8_t bits) : bits_(bits) {}
  uint8_t bits_ = 0;
};

enum class AlertType : uint8_t { Note, Tip, Important, Warning, Caution };
/// "note", "tip", "important", "warning", "caution".
std::string_view alert_type_name(AlertType type);

/// Where a link points. The ordinals (0 href .. 3 langword) are used when a target is
/// read back from a template value.
struct LinkTarget {
  struct Href {
    std::string href; ///< used unchanged
  };
  struct Cref {
    std::string cref;                    ///< as the author wrote it
    std::optional<std::string> resolved; ///< uid of the element it resolved to
  };
  struct Xref {
    std::string uid;
  };
  struct Langword {
    std::string keyword;
  };
  std::variant<Href, Cref, Xref, Langword> value;
};
/// "href", "cref", "xref", "langword".
std::string_view link_target_tag(const LinkTarget &target);

struct Inline;

struct Link {
  std::optional<LinkTarget> target;
  std::vector<Inline> content;
  AttrMap attrs;
};

struct Image {
  std::string src;
  std::optional<std::string> alt;
  std::optional<std::string> title;
  AttrMap attrs;
};

struct Inline {
  struct Text {
    std::string text;
  };
  struct CData {
    std::string text;
  };
  struct HardBreak {};
  struct Code {
    std::string code;
  };
  struct Math {
    std::string expression;
  };
  struct ParamRef {
    std::string name;
  };
  struct TypeParamRef {
    std::string name;
  };
  using Kind =
      std::variant<Text, CData, HardBreak, Code, Math, ParamRef, TypeParamRef, Link, Image>;
  Kind kind;
  MarkSet marks;
};
using Inlines = std::vector<Inline>;

struct Block;
using Blocks = std::vector<Block>;

struct ListItem {
  Inlines content;
  Blocks children;
};
struct TaskItem {
  bool checked = false;
  Inlines content;
  Blocks children;
};
struct Term {
  Inlines content;
};
struct Definition {
  Blocks content;
};
struct DefinitionGroup {
  std::vector<Term> terms;
  std::vector<Definition> definitions;
};
struct TableCell {
  Blocks content;
};
struct TableRow {
  std::vector<TableCell> cells;
};

struct Block {
  struct Heading {
    uint8_t level = 1; ///< 1 to 6
    Inlines title;
  };
  struct Paragraph {
    Inlines content;
  };
  struct OrderedList {
    std::vector<ListItem> items;
  };
  struct UnorderedList {
    std::vector<ListItem> items;
  };
  struct TaskList {
    std::vector<TaskItem> items;
  };
  struct DefinitionList {
    std::vector<DefinitionGroup> items;
  };
  struct Alert {
    AlertType alert_type = AlertType::Note;
    Inlines title;
    Blocks content;
  };
  struct Code {
    std::optional<std::string> language;
    std::string code;
  };
  struct Quote {
    Blocks content;
  };
  struct Figure {
    Image image;
    Inlines caption;
  };
  struct Table {
    std::optional<TableRow> header;
    std::vector<TableRow> rows;
  };
  struct Details {
    bool open = false;
    Inlines summary;
    Blocks content;
  };
  struct Divider {};
  using Kind = std::variant<Heading, Paragraph, OrderedList, UnorderedList, TaskList,
                            DefinitionList, Alert, Code, Quote, Figure, Table, Details, Divider>;
  Kind kind;
  AttrMap attrs;
};

} // namespace quillstone::render
