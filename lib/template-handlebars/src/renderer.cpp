/*
 * Walks a parsed template and appends its text to the caller's string. `program` runs the nodes of
 * one body in order; blocks and partials call it again, so nesting in templates becomes recursion,
 * which `depth_` bounds. `lookup` turns an expression into a `Value`, shared by the block tests,
 * the helper calls and `write_value`. Contexts and loop frames live on the call stack and are
 * passed down by pointer or reference, and text goes through `Output`, which adds partial indents.
 * A method that returns false has set `error_`, and its callers pass the false up.
 */
#include "renderer.h"

#include <optional>
#include <span>

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include "error_text.h"
#include "support/unicode.h"
#include "template_handlebars/value_text.h"

namespace template_handlebars::detail {
namespace {

// Helper parameters and nested partial indents kept without a heap allocation.
constexpr size_t kInlineParams = 4;
constexpr size_t kInlineIndents = 16;

// Context of a partial whose parameter found no value. Being static, it can be pointed to for the
// whole run.
const Json kNull;
// What a block sees as `this` when its context is null: an empty object, so `{{this}}`
// in the block prints "[object Object]" as in handlebars.js.
const Json kNullContext = Json::object();

// The chain of contexts that `../` walks; a block pushes only a context that differs
// from the current one.
struct Scope {
  // Not null: a missing value leads to the inverse branch, or becomes `kNull` for a partial,
  // before a scope is made.
  const Json *context;
  // Null at the root and at the start of a partial; a `../` beyond that finds nothing.
  const Scope *parent;
};

// One iteration of `#each`: what `@index`, `@first`, `@last` and `@key` read.
struct DataFrame {
  // Counts from 0, for objects too, where it is the position of the member in the iteration.
  size_t index;
  size_t count;
  const std::string *key; // member name of an object iteration, null for arrays
};

// The result of a lookup: a value of the data, or one the engine made up.
struct Value {
  enum class Kind : uint8_t { Missing, Json, Number, Bool, Key };
  // Tells which one of the fields below holds the value; the others keep their defaults.
  Kind kind = Kind::Missing;
  const Json *json = nullptr;
  size_t number = 0;
  bool flag = false;
  const std::string *key = nullptr;

  static Value of(const Json *j) { return Value{Kind::Json, j, 0, false, nullptr}; }
  static Value of_number(size_t n) { return Value{Kind::Number, nullptr, n, false, nullptr}; }
  static Value of_bool(bool b) { return Value{Kind::Bool, nullptr, 0, b, nullptr}; }
  static Value of_key(const std::string *k) { return Value{Kind::Key, nullptr, 0, false, k}; }

  bool truthy() const {
    switch (kind) {
    case Kind::Missing: return false;
    case Kind::Json: return is_truthy(json);
    // Makes `{{#if @index}}` false in the first iteration.
    case Kind::Number: return number != 0;
    case Kind::Bool: return flag;
    case Kind::Key: return !key->empty();
    }
    return false;
  }

  // The emptiness test of `#with`: falsy, except that every number, 0 too, is a value.
  bool empty() const {
    if (kind == Kind::Number || (kind == Kind::Json && json->is_number()))
      return false;
    return !truthy();
  }

  // A pointer to the value as data, made in `temp` when the engine made it up; null
  // when missing.
  const Json *as_json(Json &temp) const {
    switch (kind) {
    case Kind::Missing: return nullptr;
    case Kind::Json: return json;
    // `temp` belongs to the caller and has to live as long as the returned pointer is used.
    case Kind::Number: temp = number; return &temp;
    case Kind::Bool: temp = flag; return &temp;
    case Kind::Key: temp = *key; return &temp;
    }
    return nullptr;
  }
};

// The output text with the indentation of standalone partials: each line a partial
// writes starts with its indent, outer partials' indents first.
class Output {
public:
  explicit Output(std::string &out) : out_(out) {}

  void write(std::string_view s) {
    if (indents_.empty()) {
      out_.append(s);
    } else {
      write_indented(s);
    }
  }

  void write_escaped(std::string_view s) {
    if (indents_.empty()) {
      append_html_escaped(out_, s);
    } else {
      // Escaped into a buffer first, because `write_indented` has to find the newlines and put the
      // indents between the lines, unescaped.
      escaped_.clear();
      append_html_escaped(escaped_, s);
      write_indented(escaped_);
    }
  }

  // A partial's output starts at a line start of its own.
  void push_indent(std::string_view indent) { indents_.push_back(indent); }

  void pop_indent() {
    indents_.pop_back();
    // Without this clamp the next indent pushed would count as already written. With one indent
    // and the text "y", `first_pending_` is 1; the pop brings it back to 0, so a later partial
    // gets its indent again.
    if (first_pending_ > indents_.size())
      first_pending_ = indents_.size();
  }

private:
  void write_indented(std::string_view s) {
    while (!s.empty()) {
      // Indents are owed until text arrives, so a partial that ends in a newline leaves no stray
      // indent behind. With an indent of two spaces, "a\nb\n" becomes "  a\n  b\n".
      for (; first_pending_ < indents_.size(); ++first_pending_)
        out_.append(indents_[first_pending_]);
      size_t newline = s.find('\n');
      if (newline == std::string_view::npos) {
        out_.append(s);
        return;
      }
      out_.append(s.substr(0, newline + 1));
      first_pending_ = 0;
      s.remove_prefix(newline + 1);
    }
  }

  std::string &out_;
  // Views of `Node::indent`; the templates must stay in place during the run.
  absl::InlinedVector<std::string_view, kInlineIndents> indents_;
  // Indents from this one inward still owe their text to the current line; the
  // pending ones are always the innermost.
  size_t first_pending_ = 0;
  // Reused between calls to save allocations. It is separate from the renderer's `scratch_`,
  // because the text being escaped may point into that one.
  std::string escaped_;
};

class Renderer {
public:
  Renderer(const EnvironmentData &env, const Json &root, std::string &out)
      : env_(env), root_(root), out_(out) {}

  Result<void> run(const Template &tmpl) {
    template_ = &tmpl;
    Scope scope{&root_, nullptr};
    // `error_` can be dereferenced here because each path that returns false has set it.
    if (!program(tmpl.root, scope, nullptr))
      return std::unexpected(std::move(*error_));
    return {};
  }

private:
  // Counts one level of nesting for the life of the guard.
  class DepthGuard {
  public:
    explicit DepthGuard(size_t &depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
    // Blocks and partials share one counter, so a partial that includes itself ends in an error
    // once the limit is passed.
    bool exceeded() const { return depth_ > kMaxNestingDepth; }

  private:
    size_t &depth_;
  };

  template <class... Args>
  bool fail(const Node &node, fmt::format_string<Args...> f, Args &&...args) {
    // `template_` is the template being run, so an error inside a partial names the partial and
    // the line there.
    error_.emplace(error_line(fmt::format("template '{}' line {}: {}", template_->name, node.line,
                                          fmt::format(f, std::forward<Args>(args)...))));
    return false;
  }

  bool program(const Program &program, const Scope &scope, const DataFrame *data) {
    for (const Node &node : program.body) {
      switch (node.kind) {
      case NodeKind::Content: out_.write(node.value); break;
      case NodeKind::Comment: break;
      case NodeKind::Mustache:
        if (!mustache(node, scope, data))
          return false;
        break;
      case NodeKind::Block:
        if (!block(node, scope, data))
          return false;
        break;
      case NodeKind::Partial:
        if (!partial(node, scope, data))
          return false;
        break;
      }
    }
    return true;
  }

  const Helper *find_helper(const PathExpr &path) const {
    if (!path.is_simple_name())
      return nullptr;
    const std::string &name = path.segments[0].name;
    // One bit test spares the map lookup for names whose first byte starts no registered helper.
    if (!env_.helper_initials[static_cast<unsigned char>(name[0])])
      return nullptr;
    auto it = env_.helpers.find(name);
    return it == env_.helpers.end() ? nullptr : &it->second;
  }

  Value lookup(const PathExpr &path, const Scope &scope, const DataFrame *data) const {
    const Json *base = nullptr;
    size_t first = 0;
    switch (path.kind) {
    // Points into the template's own tree, not into the data.
    case PathExpr::Kind::Literal: return Value::of(&path.literal);
    case PathExpr::Kind::Data:
      if (path.variable == DataVariable::Root) {
        base = &root_;
        // Segment 0 is the word `root` itself, so `@root.a` starts the walk at `a`.
        first = 1;
        break;
      }
      // Outside a loop there is no frame, and the loop variables have no members, so `@index.x` is
      // missing.
      if (data == nullptr || path.segments.size() != 1)
        return {};
      switch (path.variable) {
      case DataVariable::Index: return Value::of_number(data->index);
      case DataVariable::First: return Value::of_bool(data->index == 0);
      case DataVariable::Last: return Value::of_bool(data->index + 1 == data->count);
      case DataVariable::Key:
        return data->key ? Value::of_key(data->key) : Value::of_number(data->index);
      default: return {};
      }
    case PathExpr::Kind::Context: {
      const Scope *s = &scope;
      // Steps count pushed contexts, not blocks: in `{{#each a}}{{#if b}}{{../c}}` one step leaves
      // the `#each`, because the `#if` pushes nothing.
      for (uint32_t d = 0; d < path.depth && s != nullptr; ++d)
        s = s->parent;
      if (s == nullptr)
        return {};
      base = s->context;
      break;
    }
    }
    const size_t count = path.segments.size();
    // For `items.[1].name` the walk goes by name in the object, by index 1 in the array and by
    // name again. A step that finds nothing makes the whole value missing, not an error.
    for (size_t i = first; i < count; ++i) {
      const PathSegment &segment = path.segments[i];
      if (base->is_object()) {
        auto it = base->find(segment.name);
        if (it == base->end())
          return {};
        base = &*it;
      } else if (base->is_array()) {
        if (segment.index >= 0 && static_cast<size_t>(segment.index) < base->size()) {
          base = &(*base)[static_cast<size_t>(segment.index)];
        } else if (segment.name == "length" && i + 1 == count) {
          // `length` works on arrays and as the last segment: `list.length` gives 3 for three
          // elements, `list.length.x` is missing.
          return Value::of_number(base->size());
        } else {
          return {};
        }
      } else {
        return {};
      }
    }
    return Value::of(base);
  }

  void write_value(const Value &value, bool escaped) {
    std::string_view text;
    switch (value.kind) {
    case Value::Kind::Missing: return;
    case Value::Kind::Json:
      if (value.json->is_string()) {
        // Strings are viewed in place without a copy; other data is first spelled out in
        // `scratch_`.
        text = value.json->get_ref<const std::string &>();
      } else {
        scratch_.clear();
        append_value_text(scratch_, *value.json);
        text = scratch_;
      }
      break;
    case Value::Kind::Number:
      scratch_ = fmt::format("{}", value.number);
      text = scratch_;
      break;
    case Value::Kind::Bool: text = value.flag ? "true" : "false"; break;
    case Value::Kind::Key: text = *value.key; break;
    }
    if (escaped) {
      out_.write_escaped(text);
    } else {
      out_.write(text);
    }
  }

  bool mustache(const Node &node, const Scope &scope, const DataFrame *data) {
    // Helpers are tried first, so a helper hides a data member of the same name.
    if (const Helper *helper = find_helper(node.path))
      return call_helper(node, *helper, scope, data);
    if (!node.params.empty())
      return fail(node, "missing helper '{}'", node.path.original);
    // A missing value prints nothing, so a misspelled name without parameters goes through
    // silently.
    write_value(lookup(node.path, scope, data), node.escaped);
    return true;
  }

  bool call_helper(const Node &node, const Helper &helper, const Scope &scope,
                   const DataFrame *data) {
    // Values the engine made up (`@index`, ...) live in `made`; reserved so that the
    // pointers to them stay valid.
    absl::InlinedVector<const Json *, kInlineParams> params(node.params.size());
    absl::InlinedVector<Json, kInlineParams> made;
    made.reserve(node.params.size());
    for (size_t i = 0; i < node.params.size(); ++i) {
      Value value = lookup(node.params[i], scope, data);
      if (value.kind == Value::Kind::Json || value.kind == Value::Kind::Missing) {
        // A missing value passes as a null pointer, while a null in the data passes as a pointer
        // to that null.
        params[i] = value.json;
      } else {
        params[i] = value.as_json(made.emplace_back());
      }
    }
    const std::string &name = node.path.segments[0].name;
    HelperCall call(name, std::span<const Json *const>(params.data(), params.size()),
                    *scope.context, root_);
    Result<std::string> text = helper(call);
    if (!text) {
      Error error(error_line(fmt::format("template '{}' line {}: helper '{}': {}", template_->name,
                                         node.line, name, text.error().display())));
      // The new error wraps the helper's message with template and line; its cause is handed on so
      // that it is not lost.
      if (const Error *cause = text.error().cause())
        error = std::move(error).caused_by(*cause);
      error_.emplace(std::move(error));
      return false;
    }
    // A helper's text is escaped like a value from the data; `{{{name x}}}` and `{{&name x}}`
    // print it as it is.
    if (node.escaped) {
      out_.write_escaped(*text);
    } else {
      out_.write(*text);
    }
    return true;
  }

  // Runs `body` with `context`, pushed on the chain when it is a new one.
  bool run_in(const Program &body, const Json *context, const Scope &scope, const DataFrame *data) {
    // Compares addresses, not contents. `{{#with this}}` yields the current context itself, so
    // nothing is pushed and `../` means the same inside as outside.
    if (context == scope.context)
      return program(body, scope, data);
    // The stand-in for a null context takes its place instead of nesting under it.
    Scope inner{context,
                context == &kNullContext && scope.context->is_null() ? scope.parent : &scope};
    return program(body, inner, data);
  }

  bool body_with(const Node &node, const Json *context, const Scope &scope, const DataFrame *data) {
    return run_in(node.program, context, scope, data);
  }

  // A branch that keeps the block's own context.
  bool body(const Node &node, const Scope &scope, const DataFrame *data) {
    return run_in(node.program, self(scope), scope, data);
  }

  bool inverse(const Node &node, const Scope &scope, const DataFrame *data) {
    // A block without an else part writes nothing, and that counts as success.
    return !node.has_inverse || run_in(node.inverse, self(scope), scope, data);
  }

  static const Json *self(const Scope &scope) {
    return scope.context->is_null() ? &kNullContext : scope.context;
  }

  bool each(const Node &node, const Json *items, const Scope &scope, const DataFrame *data) {
    // Strings, numbers, missing values and empty collections all take the else part.
    if (items == nullptr || !(items->is_array() || items->is_object()) || items->empty())
      return inverse(node, scope, data);
    const size_t count = items->size();
    if (items->is_array()) {
      for (size_t i = 0; i < count; ++i) {
        // The frame takes the place of an outer loop's, so `@index` reads the innermost loop.
        DataFrame frame{i, count, nullptr};
        if (!body_with(node, &(*items)[i], scope, &frame))
          return false;
      }
      return true;
    }
    size_t i = 0;
    for (auto it = items->begin(); it != items->end(); ++it, ++i) {
      // The key is referenced where the object stores it, so the data must not change while the
      // body runs.
      DataFrame frame{i, count, &it.key()};
      if (!body_with(node, &it.value(), scope, &frame))
        return false;
    }
    return true;
  }

  bool block(const Node &node, const Scope &scope, const DataFrame *data) {
    DepthGuard guard(depth_);
    if (guard.exceeded())
      return fail(node, "'{{{{#{}}}}}' nested deeper than {} levels", node.path.original,
                  kMaxNestingDepth);
    switch (node.block) {
    case BlockKind::If:
      return lookup(node.params[0], scope, data).truthy() ? body(node, scope, data)
                                                          : inverse(node, scope, data);
    case BlockKind::Unless:
      return lookup(node.params[0], scope, data).truthy() ? inverse(node, scope, data)
                                                          : body(node, scope, data);
    case BlockKind::With: {
      Value value = lookup(node.params[0], scope, data);
      if (value.empty())
        return inverse(node, scope, data);
      // Declared here so that a context the engine made up lives until the body is done.
      Json made;
      return body_with(node, value.as_json(made), scope, data);
    }
    case BlockKind::Each: {
      Value value = lookup(node.params[0], scope, data);
      // Values the engine made up, such as `@index`, are no collections; passed as null they take
      // the else part.
      return each(node, value.kind == Value::Kind::Json ? value.json : nullptr, scope, data);
    }
    case BlockKind::Section: {
      // Checked at render time because helpers may be added after the template was parsed.
      if (find_helper(node.path) != nullptr)
        return fail(node, "helper '{}' cannot open a block", node.path.original);
      Value value = lookup(node.path, scope, data);
      Json made;
      const Json *json = value.as_json(made);
      // Looser than `#if`: 0 and the empty string run the body with themselves as context. `true`
      // runs it in the current context, and an empty array reaches the else part through `each`.
      if (json == nullptr || json->is_null() || (json->is_boolean() && !json->get<bool>()))
        return inverse(node, scope, data);
      if (json->is_boolean())
        return body(node, scope, data);
      if (json->is_array())
        return each(node, json, scope, data);
      return body_with(node, json, scope, data);
    }
    }
    return true;
  }

  bool partial(const Node &node, const Scope &scope, const DataFrame *data) {
    auto it = env_.templates.find(map_key(node.partial_name));
    if (it == env_.templates.end())
      return fail(node, "partial '{}' not found", node.partial_name);
    DepthGuard guard(depth_);
    if (guard.exceeded())
      return fail(node, "partial '{}' nested deeper than {} levels", node.partial_name,
                  kMaxNestingDepth);
    // `data` is passed on with or without a parameter, so `@index` also works in a partial called
    // from a loop.
    if (node.params.empty())
      return run_partial(node, *it->second, scope.context, data);
    Json made;
    const Json *context = lookup(node.params[0], scope, data).as_json(made);
    return run_partial(node, *it->second, context ? context : &kNull, data);
  }

  bool run_partial(const Node &node, const Template &partial, const Json *context,
                   const DataFrame *data) {
    // A partial starts a context chain of its own: `../` does not leave it.
    Scope inner{context, nullptr};
    if (!node.indent.empty())
      out_.push_indent(node.indent);
    const Template *caller = template_;
    template_ = &partial;
    const bool ok = program(template_->root, inner, data);
    // Restored after a failure too. The error text is complete by then, and the indent below still
    // has to be popped to match its push.
    template_ = caller;
    if (!node.indent.empty())
      out_.pop_indent();
    return ok;
  }

  const EnvironmentData &env_;
  // The data given to the run. It stays the same inside blocks and partials, where the context
  // changes.
  const Json &root_;
  Output out_;
  const Template *template_ = nullptr;
  size_t depth_ = 0;
  // Holds the text of the value being written; the next value overwrites it.
  std::string scratch_;
  std::optional<Error> error_;
};

} // namespace

Result<void> render_template(const EnvironmentData &env, const Template &tmpl, const Json &data,
                             std::string &out) {
  // Text already in `out` belongs to the caller; the check below covers what this run appended.
  const size_t start = out.size();
  if (auto r = Renderer(env, data, out).run(tmpl); !r)
    return r;
  // Checking the finished text catches a bad byte from the template, the data or a helper in one
  // place. On this error `out` keeps the appended text.
  if (auto bad = kestrine::platform::first_invalid_utf8(std::string_view(out).substr(start)))
    return kestrine::fail("template '{}': the output is not valid UTF-8 (byte {})", tmpl.name,
                          *bad);
  return {};
}

} // namespace template_handlebars::detail
