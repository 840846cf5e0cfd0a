// The parsed form of a template: statements holding expression trees.
//
// "{% for item in items if item.href %}{{ item.title|upper }}{% endfor %}" becomes one
// For node (targets ["item"], iterable Name(items), condition Attr(Name(item), href))
// whose body is one Output node holding Filter(upper, Attr(Name(item), title)).
// The tree is immutable after parsing and shared by every render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "template_jinja/value.h"

namespace template_jinja::detail {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
struct FilterArgs;
using FilterFn = Result<Value> (*)(const FilterArgs &);
using TestFn = Result<bool> (*)(const Value &value, std::span<const Value> args);

enum class ExprKind : uint8_t {
  Literal, // literal
  Name,    // name
  Attr,    // args[0].name
  Item,    // args[0][args[1]]
  Slice,   // args[0][args[1]:args[2]], missing bounds are null
  Call,    // args[0](args[1..], kwargs)
  Filter,  // args[0]|name(args[1..], kwargs)
  Test,    // args[0] is [not] name(args[1..])
  Not,
  Neg,
  Pos,
  Binary, // args[0] op args[1]
  And,
  Or,
  Compare, // args[0] ops[0] args[1] ops[1] args[2] ...
  Cond,    // args[0] if args[1] else args[2] (args[2] may be null)
  List,    // [args...]
  Map,     // {args[0]: args[1], ...}
};

enum class BinOp : uint8_t { Add, Sub, Mul, Div, FloorDiv, Mod, Pow, Concat };
enum class CmpOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge, In, NotIn };

struct Keyword {
  std::string name;
  ExprPtr value;
};

struct Expr {
  ExprKind kind;
  int line;
  BinOp op = BinOp::Add;
  bool negated = false; // "is not"
  bool is_loop = false; // a Name that reads "loop"
  std::string name;     // Name, Attr, Filter and Test names
  Value literal;        // Literal
  std::vector<ExprPtr> args;
  std::vector<Keyword> kwargs; // Call and Filter
  std::vector<CmpOp> cmp_ops;  // Compare
  FilterFn filter = nullptr;   // resolved at parse time
  TestFn test = nullptr;
};

struct Node;
using Body = std::vector<Node>;

struct IfBranch {
  ExprPtr condition;
  Body body;
};

struct MacroDef {
  std::string name;
  std::vector<std::string> params;
  std::vector<ExprPtr> defaults; // one per parameter, null where none
  Body body;
  int line = 0;
};

struct ImportName {
  std::string name;
  std::string alias;
};

enum class NodeKind : uint8_t {
  Text,
  Output,
  If,
  For,
  Set,
  SetBlock,
  Macro,
  Import,
  FromImport,
  Include
};

struct Node {
  Node(NodeKind kind, int line, std::string text = {})
      : kind(kind), line(line), text(std::move(text)) {}

  NodeKind kind;
  int line;
  std::string text;                 // Text; Import alias
  ExprPtr expr;                     // Output, For iterable, Set value, template name of imports
  std::vector<std::string> targets; // For and Set targets
  std::vector<IfBranch> branches;   // If
  ExprPtr condition;                // For filter
  Body body;                        // For, SetBlock
  Body else_body;                   // If, For
  std::vector<ImportName> names;    // FromImport
  std::shared_ptr<const MacroDef> macro;
  bool with_context = false;   // Import, FromImport, Include
  bool ignore_missing = false; // Include
};

/// A parsed template, owned by an environment and never changed after parsing.
struct Program {
  std::string name;
  bool autoescape = false;
  Body body;
};

} // namespace template_jinja::detail
