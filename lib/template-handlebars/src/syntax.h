// The compiled form of a template: a tree of statements, as parsed and then trimmed.
//
// "a {{#each items}}{{name}}{{/each}}" is a program of two statements: the content
// "a " and an each block whose program holds one escaped mustache of the path `name`.
// After the whitespace pass (whitespace.h) every content node holds its final text and
// the tree no longer changes; the renderer only reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "template_handlebars/environment.h"

namespace template_handlebars::detail {

/// One step of a path: a member name, or an array index when the name is all digits.
struct PathSegment {
  std::string name;
  int64_t index = -1; // >= 0 when `name` is a decimal array index
};

/// The data variables a path can start with (`@index`, ...); others read as missing.
enum class DataVariable : uint8_t { Root, Index, First, Last, Key, Other };

/// A value reference in a tag: `title`, `../a.b`, `this`, `@index`, `@root.x`, or a
/// literal parameter such as "text", 3 or true.
struct PathExpr {
  enum class Kind : uint8_t { Context, Data, Literal };
  Kind kind = Kind::Context;
  DataVariable variable = DataVariable::Other; // Data only
  uint32_t depth = 0;                          // leading `../` steps
  bool scoped = false;               // written with this, `.` or `..`: never names a helper
  std::vector<PathSegment> segments; // for Data the first is the variable name
  Json literal;                      // Literal only
  std::string original;              // as written, for messages and block-name matching

  /// A single plain name that may name a helper.
  bool is_simple_name() const {
    return kind == Kind::Context && !scoped && depth == 0 && segments.size() == 1;
  }
};

/// `~` at the open (left) and close (right) side of a tag.
struct Strip {
  bool open = false;
  bool close = false;
};

enum class NodeKind : uint8_t { Content, Mustache, Block, Partial, Comment };
enum class BlockKind : uint8_t { If, Unless, Each, With, Section };

struct Node;

struct Program {
  std::vector<Node> body;
};

struct Node {
  NodeKind kind = NodeKind::Content;
  uint32_t line = 1;

  // Content: the text to write, and the text as parsed (the standalone tests read it).
  std::string value;
  std::string original;
  bool left_stripped = false;  // trailing white space was removed
  bool right_stripped = false; // leading white space was removed

  // Mustache: `path` with `params`; a block's name and parameters; a partial's context.
  bool escaped = true;
  PathExpr path;
  std::vector<PathExpr> params;
  Strip strip; // of a mustache, partial or comment tag; of a block's open tag

  // Block
  BlockKind block = BlockKind::Section;
  Program program;
  Program inverse;
  bool has_inverse = false; // an {{else}} was written, even with nothing after it
  Strip inverse_strip;
  Strip close_strip;

  // Partial
  std::string partial_name;
  std::string indent; // white space before a standalone partial, put before its lines
};

/// A compiled template; immutable once built.
struct Template {
  std::string name;
  Program root;
};

} // namespace template_handlebars::detail
