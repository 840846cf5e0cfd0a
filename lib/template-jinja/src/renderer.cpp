/*
 * Walks a parsed template tree and writes its text into a string. render_program makes a Renderer
 * for one render; run sets up the main template's Module and hands its body to exec, which
 * dispatches on statement kind, while eval does the same for expressions and calls back into exec
 * when a macro is called. Variables live in a chain of Scopes, which name lookups climb from the
 * innermost outwards. A failing step stores its error in error_ and returns false or null, and its
 * callers must then stop at once so that run can return that error.
 */
#include "renderer.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include "builtins.h"
#include "lexer.h"
#include "operators.h"
#include "template_jinja/escape.h"

namespace template_jinja::detail {

namespace {

// Returned by address where an expression has no value. It lets eval tell undefined, which is a
// normal result, from a null pointer, which means that the evaluation failed.
const Value kUndefined;

// Progress of one running loop, held on the stack of exec_for and read by loop_attr. `items`
// points at the list being looped over, after any filtering, so it is valid only while exec_for
// runs.
struct LoopState {
  size_t index0 = 0;
  size_t length = 0;
  const ValueList *items = nullptr;
  int depth = 1; // loops are not recursive, so always 1
};

// Names are short; comparing them inline beats a call to memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

// Variables of one level: a loop body, a macro call, a template's top level. Lookups go
// through `vars`, then `data` (the root value of a render), then `parent`.
struct Scope {
  // The chain holds plain pointers, so an enclosing scope must outlive the ones inside it. The
  // keys in `vars` are views of names stored in the program tree, so the tree must outlive the
  // scope too.
  const Scope *parent = nullptr;
  const ValueMap *data = nullptr;
  // Set only in a loop's body scope; find_loop climbs the parents to reach the nearest one.
  const LoopState *loop = nullptr;
  absl::InlinedVector<std::pair<std::string_view, Value>, 4> vars;

  // Binds a name in this level alone: a parent's variable of the same name is hidden, not changed.
  // `v` is taken by value because callers pass values that may sit in `vars` itself, and growing
  // the vector would move them in the middle of the copy.
  void set(std::string_view name, Value v) {
    for (auto &[k, old] : vars) {
      if (same_name(k, name)) {
        old = std::move(v);
        return;
      }
    }
    vars.emplace_back(name, std::move(v));
  }
};

// One executing template: the main one, an included or an imported one.
struct Module {
  // Not owned. Errors take the template's name from here, and output takes its autoescape setting.
  const Program *program;
  // The template's own top level, where its macros look for names and where an import finds what
  // to export.
  Scope top;
};

// A macro as a value that can be stored, passed on and called. It remembers the module that
// defined it, so the body runs with that template's names and autoescape setting wherever the call
// is made.
class MacroCallable final : public Callable {
public:
  MacroCallable(const MacroDef *def, Module *module)
      : Callable(def->name), def(def), module(module) {}
  const MacroDef *def;
  Module *module; // owned by the Renderer, which outlives every value of its render
};

// Spells an expression the way an error message should name it: `user.tags[0].x` becomes
// "user.tags[...].x". Kinds without a short spelling give "expression".
std::string describe(const Expr &e) {
  switch (e.kind) {
  case ExprKind::Name: return e.name;
  case ExprKind::Attr: return describe(*e.args[0]) + "." + e.name;
  case ExprKind::Item: return describe(*e.args[0]) + "[...]";
  case ExprKind::Call: return describe(*e.args[0]) + "(...)";
  default: return "expression";
  }
}

// Python's slice bounds for a sequence of `n` elements.
std::pair<size_t, size_t> slice_bounds(const Value &lo, const Value &hi, size_t n) {
  // Turns one bound into an index from 0 to n. A bound that is not an integer, such as one left
  // out, takes the fallback; a negative one counts from the end. With n = 5, [-2:] gives 3 and 5,
  // while [-9:2] gives 0 and 2.
  auto bound = [n](const Value &v, int64_t fallback) -> size_t {
    int64_t i = v.kind() == Kind::Int ? v.as_int() : fallback;
    if (i < 0)
      i += int64_t(n);
    return size_t(std::clamp<int64_t>(i, 0, int64_t(n)));
  };
  const size_t a = bound(lo, 0), b = bound(hi, int64_t(n));
  // Raising the end to at least the start makes a reversed slice empty: [4:2] of five elements
  // gives 4 and 4. Callers rely on this when they build iterator ranges from the pair.
  return {a, std::max(a, b)};
}

// range([start,] stop[, step]), as Python's; at most kMaxRangeLength numbers.
Result<Value> range(std::span<const Value> args) {
  if (auto r = expect_arg_count(args, 1, 3); !r)
    return std::unexpected(r.error());
  // Start, stop and step, preset to the values that hold when the first or the last is left out.
  // The argument count checked above keeps the index below inside this array.
  int64_t bounds[3] = {0, 0, 1};
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].kind() != Kind::Int)
      return kestrine::fail("range() expects integers, got {}", kind_name(args[i]));
    // A lone argument is the stop, not the start: range(5) fills {0, 5, 1}, while range(2, 8, 3)
    // fills {2, 8, 3} and yields 2 and 5.
    bounds[args.size() == 1 ? 1 : i] = args[i].as_int();
  }
  const auto [start, stop, step] = bounds;
  // With a step of zero the loop below would never get nearer to its stop.
  if (step == 0)
    return kestrine::fail("range() step must not be zero");
  ValueList out;
  // The sign of the step picks the comparison, so range(5, 0, -2) gives 5, 3, 1, and a range that
  // points away from its stop is empty.
  for (int64_t i = start; step > 0 ? i < stop : i > stop; i += step) {
    // Checked before adding, so a range of exactly kMaxRangeLength numbers still succeeds.
    if (out.size() == kMaxRangeLength)
      return kestrine::fail("range() would make more than {} numbers", kMaxRangeLength);
    out.emplace_back(i);
  }
  return Value::list(std::move(out));
}

// Globals every environment has below its own: range.
const Value *find_builtin_global(std::string_view name) {
  // Built once and kept for good, because lookup hands out its address.
  static const Value kRange = Value::function("range", range);
  return name == "range" ? &kRange : nullptr;
}

} // namespace

namespace {
// How a call ended: it failed, it gave a value, or a macro wrote straight into the output.
enum class Called : uint8_t { Failed, Value, Written };
// How a method call ended: no such method, its value, or a failure.
enum class MethodCall : uint8_t { Unknown, Done, Failed };
} // namespace

// The state of a single render: the modules it has started, its call depth and its first error.
// Statements go through exec and report with a bool; expressions go through eval and report with a
// pointer.
class Renderer {
public:
  Renderer(const Environment &env, UndefinedMode mode) : env_(env), mode_(mode) {}

  Result<void> run(const Program &program, const Value &context, std::string &out) {
    Module &m = new_module(program);
    bool done = true;
    // Only the main template's top scope gets the root value. It is referenced, not copied, so
    // `context` must stay alive and unchanged for the whole render. An undefined or none root just
    // means that there are no variables.
    if (context.is_map())
      m.top.data = &context.as_map();
    else if (!context.is_undefined() && !context.is_none())
      done = fail(m, 1, fmt::format("the root value must be a map, not {}", kind_name(context)));
    if (done)
      done = exec(program.body, m.top, m, out);
    // This relies on the rule that whoever returns false or null has gone through fail first;
    // without a recorded error there would be nothing here to move out. Text written before the
    // failure stays in `out`.
    if (!done)
      return std::unexpected(std::move(*error_));
    return {};
  }

private:
  // Every step returns false (a statement) or null (an expression) once it failed; the
  // first failure is kept here and the render returns it.
  bool fail(const Module &m, int line, std::string_view message) {
    error_.emplace(located_error(m.program->name, line, message));
    return false;
  }

  bool fail(const Module &m, int line, const Error &e) {
    // The located error is built from the display text alone, so the cause has to be carried over
    // separately.
    Error located = located_error(m.program->name, line, e.display());
    if (e.cause())
      located = std::move(located).caused_by(*e.cause());
    error_.emplace(std::move(located));
    return false;
  }

  // Lets an expression step record its error and return null in one statement.
  const Value *fail_expr(const Module &m, int line, std::string_view message) {
    fail(m, line, message);
    return nullptr;
  }

  // The value of `r`, or none after recording its error at `line`.
  template <class T> std::optional<T> check(Result<T> r, const Module &m, int line) {
    // The bridge from functions that return a Result to this class's convention of recording the
    // error and giving back an empty value.
    if (!r) {
      fail(m, line, r.error());
      return std::nullopt;
    }
    return std::move(*r);
  }

  // `r`'s value kept in `tmp`; null when it failed.
  const Value *keep(Result<Value> r, const Module &m, int line, Value &tmp) {
    std::optional<Value> v = check(std::move(r), m, line);
    if (!v)
      return nullptr;
    tmp = std::move(*v);
    return &tmp;
  }

  // For values that cannot fail: parks `v` in the caller's temporary and returns its address,
  // which fits eval's way of returning results.
  static const Value *keep(Value v, Value &tmp) {
    tmp = std::move(v);
    return &tmp;
  }

  Module &new_module(const Program &program) {
    // Each module is allocated on its own so that its address stays fixed while the vector grows.
    // Running exec calls hold references to modules, and macros hold pointers to them. Modules are
    // kept until the render ends, and including one template twice makes two.
    modules_.push_back(std::make_unique<Module>());
    modules_.back()->program = &program;
    return *modules_.back();
  }

  // Returns a pointer into the scope, the data or the globals, or null when the name is unknown. A
  // later set on the same scope may overwrite or move the value, so copy it before binding
  // anything.
  const Value *lookup(std::string_view name, const Scope &scope) const {
    for (const Scope *s = &scope; s; s = s->parent) {
      for (const auto &[k, v] : s->vars)
        if (same_name(k, name))
          return &v;
      // Variables were searched first, so a name that the template sets hides the same key of the
      // root value.
      if (s->data)
        if (const Value *v = s->data->find(name))
          return v;
    }
    // The environment comes before the built-ins, so a global of its own called "range" replaces
    // the built-in one.
    if (const Value *v = env_.find_global(name))
      return v;
    return find_builtin_global(name);
  }

  // Gives the innermost running loop, or null outside loops. A macro body does not see its
  // caller's loop, because its scope hangs from the defining module's top; a template included
  // with context does.
  static const LoopState *find_loop(const Scope &scope) {
    for (const Scope *s = &scope; s; s = s->parent)
      if (s->loop)
        return s->loop;
    return nullptr;
  }

  bool enter_call(const Module &m, int line) {
    // Macro calls, imports and includes share this counter, which is what stops a macro that calls
    // itself or a template that includes itself. Callers lower it again on success only: after a
    // failure the render is over and the count no longer matters.
    if (++depth_ > kMaxCallDepth)
      return fail(m, line,
                  fmt::format("maximum recursion depth exceeded ({} nested calls or includes)",
                              kMaxCallDepth));
    return true;
  }

  // --- statements ----------------------------------------------------------------------

  void write(const Value &v, bool autoescape, std::string &out) {
    switch (v.kind()) {
    case Kind::String:
      // A string marked safe, such as the captured result of an autoescaping macro, goes out as it
      // is; escaping it again would show its markup as text.
      if (autoescape && !v.is_safe())
        html_escape(out, v.as_string());
      else
        out += v.as_string();
      return;
    case Kind::Undefined: return;
    case Kind::List:
    case Kind::Map:
    case Kind::Callable:
      // The text of a container can hold strings with markup characters, so the whole of it is
      // escaped after conversion.
      if (autoescape)
        html_escape(out, v.to_string());
      else
        v.append_to(out);
      return;
    default: v.append_to(out); return;
    }
  }

  bool exec(const Body &body, Scope &scope, Module &m, std::string &out) {
    // Stops at the first node that fails. The body runs in the scope it is given; only loops and
    // macro calls open a new one, so a `set` inside an `if` is still visible after it.
    for (const Node &n : body)
      if (!exec_node(n, scope, m, out))
        return false;
    return true;
  }

  bool exec_node(const Node &n, Scope &scope, Module &m, std::string &out) {
    switch (n.kind) {
    case NodeKind::Text: out += n.text; return true;
    case NodeKind::Output: {
      Value tmp;
      // A call is handled apart from other expressions so that a macro can render straight into
      // `out` without an intermediate string. Written means that the text is already there and
      // must not be written again.
      if (n.expr->kind == ExprKind::Call) {
        Called called = call(*n.expr, scope, m, &out, tmp);
        if (called == Called::Failed)
          return false;
        if (called == Called::Value)
          write(tmp, m.program->autoescape, out);
        return true;
      }
      const Value *v = eval(*n.expr, scope, m, tmp);
      if (!v)
        return false;
      write(*v, m.program->autoescape, out);
      return true;
    }
    case NodeKind::If: {
      for (const IfBranch &b : n.branches) {
        Value tmp;
        const Value *condition = eval(*b.condition, scope, m, tmp);
        if (!condition)
          return false;
        // The first branch whose condition holds wins, and the conditions after it are not
        // evaluated.
        if (condition->truthy())
          return exec(b.body, scope, m, out);
      }
      return exec(n.else_body, scope, m, out);
    }
    case NodeKind::For: return exec_for(n, scope, m, out);
    case NodeKind::Set: {
      Value tmp;
      const Value *v = eval(*n.expr, scope, m, tmp);
      if (!v)
        return false;
      if (n.targets.size() == 1) {
        scope.set(n.targets[0], *v);
        return true;
      }
      return assign(n.targets, *v, scope, 0, m, n.line);
    }
    case NodeKind::SetBlock: {
      // The block renders into a string of its own. With autoescape on, the values in it were
      // escaped on the way, so the result is marked safe to keep it from being escaped twice.
      std::string text;
      if (!exec(n.body, scope, m, text))
        return false;
      scope.set(n.targets[0], m.program->autoescape ? Value::safe_string(std::move(text))
                                                    : Value(std::move(text)));
      return true;
    }
    case NodeKind::Macro:
      // The name is bound in the current scope, so a macro defined in a loop body is gone after
      // the loop. The macro itself keeps only the module, so its body cannot see that loop's
      // variables.
      scope.set(n.macro->name,
                Value::callable(std::make_shared<const MacroCallable>(n.macro.get(), &m)));
      return true;
    case NodeKind::Import: {
      Module *im = load_module(n, scope, m);
      if (!im)
        return false;
      scope.set(n.text, exports(*im));
      return true;
    }
    case NodeKind::FromImport: {
      Module *im = load_module(n, scope, m);
      if (!im)
        return false;
      for (const ImportName &in : n.names) {
        const Value *v = nullptr;
        // Names that start with an underscore are private to their template. Asking for one, or
        // for a name that the module never set, binds undefined to the alias and is no error.
        if (!in.name.starts_with('_'))
          for (const auto &[k, val] : im->top.vars)
            if (k == in.name)
              v = &val;
        scope.set(in.alias, v ? *v : Value());
      }
      return true;
    }
    case NodeKind::Include: return exec_include(n, scope, m, out);
    }
    return true;
  }

  // Unpacks `v` into `targets` (positions from `first` on in `scope.vars` when `first`
  // is nonzero, by name otherwise).
  bool assign(const std::vector<std::string> &targets, const Value &v, Scope &scope, size_t first,
              const Module &m, int line) {
    // A single target takes the value whole, even when it is a list.
    if (targets.size() == 1) {
      if (first)
        scope.vars[first - 1].second = v;
      else
        scope.set(targets[0], v);
      return true;
    }
    // Unpacking needs a list of exactly matching length. `for k, v in d.items()` works because
    // each item is a list of two; a string is never split into characters here.
    if (!v.is_list() || v.as_list().size() != targets.size()) {
      const size_t have = v.is_list() ? v.as_list().size() : 1;
      return fail(
          m, line,
          fmt::format("cannot unpack {} into {} names",
                      v.is_list() ? fmt::format("{} values", have) : std::string(kind_name(v)),
                      targets.size()));
    }
    for (size_t i = 0; i < targets.size(); ++i) {
      // `first` is one more than the slot of the first target, which leaves 0 free to mean "by
      // name". exec_for passes 1, so target i goes to slot i without a name search.
      if (first)
        scope.vars[first - 1 + i].second = v.as_list()[i];
      else
        scope.set(targets[i], v.as_list()[i]);
    }
    return true;
  }

  // The elements a loop visits: a list itself, the sorted keys of a map, the characters
  // of a string; undefined visits nothing. Null for anything else.
  const ValueList *iteration_items(const Value &seq, ValueList &storage, const Module &m,
                                   int line) {
    // The result points either into `seq` or at `storage`, so the caller must keep both alive for
    // as long as it loops.
    switch (seq.kind()) {
    case Kind::List: return &seq.as_list();
    case Kind::Map:
      for (const auto &[k, v] : seq.as_map().entries())
        storage.emplace_back(k);
      return &storage;
    case Kind::String:
      for (std::string_view cp : code_points(seq.as_string()))
        storage.emplace_back(cp);
      return &storage;
    // Undefined gives the still empty storage, which sends exec_for to its else body.
    case Kind::Undefined: return &storage;
    default:
      fail(m, line, fmt::format("'{}' object is not iterable", type_name(seq)));
      return nullptr;
    }
  }

  bool exec_for(const Node &n, Scope &scope, Module &m, std::string &out) {
    Value tmp;
    const Value *seq = eval(*n.expr, scope, m, tmp);
    if (!seq)
      return false;
    ValueList storage;
    const ValueList *items = iteration_items(*seq, storage, m, n.line);
    if (!items)
      return false;

    // One scope serves the filter and all passes. The targets get the first slots, in order,
    // because assign finds them by position; names that the body sets are added behind them and
    // end with the loop, leaving outer variables untouched.
    Scope body_scope;
    body_scope.parent = &scope;
    for (const std::string &t : n.targets)
      body_scope.vars.emplace_back(t, Value());

    // Filtering is done in full before the first pass, so loop.length and loop.last count only the
    // elements kept: [1, 2, 3, 4] filtered to even numbers has length 2. The loop state is not set
    // yet, so `loop` in the condition means an enclosing loop, if there is one.
    ValueList filtered;
    if (n.condition) {
      for (const Value &item : *items) {
        if (!assign(n.targets, item, body_scope, 1, m, n.line))
          return false;
        Value ctmp;
        const Value *keep_item = eval(*n.condition, body_scope, m, ctmp);
        if (!keep_item)
          return false;
        if (keep_item->truthy())
          filtered.push_back(item);
      }
      items = &filtered;
    }
    // Nothing to visit, or nothing left after filtering. The else body runs in the outer scope, so
    // what it sets outlives the statement.
    if (items->empty())
      return exec(n.else_body, scope, m, out);
    LoopState state;
    state.length = items->size();
    state.items = items;
    body_scope.loop = &state;
    for (size_t i = 0; i < items->size(); ++i) {
      state.index0 = i;
      if (!assign(n.targets, (*items)[i], body_scope, 1, m, n.line))
        return false;
      if (!exec(n.body, body_scope, m, out))
        return false;
    }
    return true;
  }

  // Sets `found` to the template `name` names (null when missing and `ignore_missing`).
  bool find_template(const Value &name, const Module &m, int line, bool ignore_missing,
                     const Program *&found) {
    found = nullptr;
    // Looks up a single name. It returns false only for a value that is not a string; a missing
    // template is a success with `found` still null, so that the code below can choose between
    // trying the next name and failing.
    auto one = [&](const Value &v) -> bool {
      if (!v.is_string())
        return fail(m, line, fmt::format("a template name must be a string, not {}", kind_name(v)));
      found = env_.find_program(v.as_string());
      return true;
    };
    // A list means "the first that exists": for ["a.html", "b.html"] with only b.html known,
    // b.html is taken. Names after the match are not looked at.
    if (name.is_list()) {
      for (const Value &v : name.as_list()) {
        if (!one(v))
          return false;
        if (found)
          return true;
      }
      if (!ignore_missing)
        return fail(m, line, fmt::format("none of the templates {} exists", name.to_string()));
      return true;
    }
    if (!one(name))
      return false;
    if (!found && !ignore_missing)
      return fail(m, line, fmt::format("template '{}' not found", name.as_string()));
    return true;
  }

  // Runs a template for the names it defines and returns its module, or null after a failure.
  // Missing templates are not tolerated here, so `p` is set whenever find_template succeeds.
  Module *load_module(const Node &n, const Scope &scope, Module &m) {
    Value tmp;
    const Value *name = eval(*n.expr, scope, m, tmp);
    const Program *p = nullptr;
    if (!name || !find_template(*name, m, n.line, false, p) || !enter_call(m, n.line))
      return nullptr;
    Module &im = new_module(*p);
    // Without context the module sees only its own names and the globals, not even the root value,
    // since that hangs from the main template's top scope.
    if (n.with_context)
      im.top.parent = &scope;
    // An import is wanted for its macros and variables, so the text it writes is thrown away.
    std::string discarded;
    // With context, the module's macros keep seeing the importing scope; the alias that
    // holds them lives in that scope, so they cannot outlive it.
    if (!exec(p->body, im.top, im, discarded))
      return nullptr;
    --depth_;
    return &im;
  }

  // Makes a map of the module's own top-level names, leaving out those with a leading underscore.
  // The keys are copied into strings because the scope holds only views.
  static Value exports(const Module &im) {
    std::vector<ValueMap::Entry> entries;
    for (const auto &[k, v] : im.top.vars)
      if (!k.starts_with('_'))
        entries.emplace_back(std::string(k), v);
    return Value::map(std::move(entries));
  }

  bool exec_include(const Node &n, const Scope &scope, Module &m, std::string &out) {
    Value tmp;
    const Value *name = eval(*n.expr, scope, m, tmp);
    const Program *p = nullptr;
    if (!name || !find_template(*name, m, n.line, n.ignore_missing, p))
      return false;
    // Reached only with ignore_missing, where a missing template writes nothing and counts as
    // success.
    if (!p)
      return true;
    if (!enter_call(m, n.line))
      return false;
    Module &im = new_module(*p);
    if (n.with_context)
      im.top.parent = &scope;
    // The included text goes straight into the output. Its values are escaped by the included
    // template's own setting, and names that it sets stay in its own top scope.
    if (!exec(p->body, im.top, im, out))
      return false;
    // The module lives until the render ends, but the including scope may be a loop body that is
    // gone much sooner, so the link must not remain.
    im.top.parent = nullptr;
    --depth_;
    return true;
  }

  // --- expressions ---------------------------------------------------------------------

  // Evaluates `e`. The result lives in the data, the tree or a scope, or else in `tmp`;
  // null when the evaluation failed.
  const Value *eval(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    // The caller must keep `tmp` alive for as long as it uses the result. Operands are evaluated
    // into local temporaries, so a result that points into one of those has to be copied to `tmp`
    // before returning, which is what hold is for.
    switch (e.kind) {
    case ExprKind::Literal: return &e.literal;
    case ExprKind::Name: {
      // Inside a loop the name gives a map of the loop's state. Outside one it falls through and
      // is looked up like an ordinary variable.
      if (e.is_loop)
        if (const LoopState *loop = find_loop(s))
          return keep(loop_value(*loop), tmp);
      const Value *v = lookup(e.name, s);
      return v ? v : &kUndefined;
    }
    case ExprKind::Attr: return eval_attr(e, s, m, tmp);
    case ExprKind::Item: {
      Value t0, t1;
      const Value *obj = eval(*e.args[0], s, m, t0);
      if (!obj)
        return nullptr;
      const Value *key = eval(*e.args[1], s, m, t1);
      if (!key)
        return nullptr;
      return item(*obj, *key, t0, tmp, e, m);
    }
    case ExprKind::Slice: return eval_slice(e, s, m, tmp);
    // With no direct output, a macro's text comes back as a value in `tmp`.
    case ExprKind::Call: return call(e, s, m, nullptr, tmp) == Called::Failed ? nullptr : &tmp;
    case ExprKind::Filter: return eval_filter(e, s, m, tmp);
    case ExprKind::Test: return eval_test(e, s, m, tmp);
    case ExprKind::Not: {
      Value t0;
      const Value *v = eval(*e.args[0], s, m, t0);
      if (!v)
        return nullptr;
      return keep(Value(!v->truthy()), tmp);
    }
    case ExprKind::Neg:
    case ExprKind::Pos: return eval_sign(e, s, m, tmp);
    case ExprKind::Binary: return eval_binary(e, s, m, tmp);
    case ExprKind::And:
    case ExprKind::Or: {
      Value t0;
      const Value *a = eval(*e.args[0], s, m, t0);
      if (!a)
        return nullptr;
      // One test serves both operators: `or` stops at a truthy left side, `and` at a falsy one.
      // The result is the operand itself, not a bool, so `"" or "x"` gives "x" and `0 and y` gives
      // 0 without evaluating y.
      if (a->truthy() == (e.kind == ExprKind::Or))
        return hold(*a, *a, t0, tmp);
      return eval(*e.args[1], s, m, tmp);
    }
    case ExprKind::Compare: return eval_compare(e, s, m, tmp);
    // The operands are stored as value, condition, alternative. Only the chosen side is evaluated,
    // and a missing alternative gives undefined.
    case ExprKind::Cond: {
      Value t0;
      const Value *condition = eval(*e.args[1], s, m, t0);
      if (!condition)
        return nullptr;
      if (condition->truthy())
        return eval(*e.args[0], s, m, tmp);
      return e.args[2] ? eval(*e.args[2], s, m, tmp) : &kUndefined;
    }
    case ExprKind::List: {
      ValueList items;
      items.reserve(e.args.size());
      for (const ExprPtr &a : e.args) {
        Value t;
        const Value *v = eval(*a, s, m, t);
        if (!v)
          return nullptr;
        items.push_back(*v);
      }
      return keep(Value::list(std::move(items)), tmp);
    }
    case ExprKind::Map: return eval_map(e, s, m, tmp);
    }
    return &kUndefined;
  }

  const Value *eval_attr(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    // Answers loop.index and the like directly, without building the whole map that a bare `loop`
    // needs.
    if (e.args[0]->is_loop)
      if (const LoopState *loop = find_loop(s))
        return keep(loop_attr(*loop, e.name), tmp);
    Value t0;
    const Value *obj = eval(*e.args[0], s, m, t0);
    if (!obj)
      return nullptr;
    if (obj->is_map()) {
      if (const Value *v = obj->as_map().find(e.name))
        return hold(*v, *obj, t0, tmp);
      // A key missing from a map is merely undefined. Only the next step, reading a member of that
      // undefined value, can fail, and then the mode decides.
      return &kUndefined;
    }
    if (obj->is_undefined())
      return undefined_member(*e.args[0], m, e.line);
    return &kUndefined;
  }

  const Value *eval_slice(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0, t1, t2;
    const Value *obj = eval(*e.args[0], s, m, t0);
    if (!obj)
      return nullptr;
    // A bound left out is passed on as undefined, which slice_bounds replaces with the start or
    // the end of the sequence.
    const Value *lo = e.args[1] ? eval(*e.args[1], s, m, t1) : &kUndefined;
    if (!lo)
      return nullptr;
    const Value *hi = e.args[2] ? eval(*e.args[2], s, m, t2) : &kUndefined;
    if (!hi)
      return nullptr;
    if (obj->is_list()) {
      auto [a, b] = slice_bounds(*lo, *hi, obj->as_list().size());
      return keep(Value::list(ValueList(obj->as_list().begin() + a, obj->as_list().begin() + b)),
                  tmp);
    }
    if (obj->is_string()) {
      // Strings are cut by code point, not by byte, so "héllo"[1:3] gives "él" and no character is
      // split.
      auto cps = code_points(obj->as_string());
      auto [a, b] = slice_bounds(*lo, *hi, cps.size());
      std::string r;
      for (size_t i = a; i < b; ++i)
        r += cps[i];
      return keep(Value(std::move(r)), tmp);
    }
    if (obj->is_undefined())
      return undefined_member(*e.args[0], m, e.line);
    return fail_expr(m, e.line, fmt::format("'{}' object is not subscriptable", type_name(*obj)));
  }

  // Evaluates `e.args[1..]` into `args`; false when one failed.
  template <class Args> bool eval_rest(const Expr &e, const Scope &s, Module &m, Args &args) {
    // Starts at 1 because slot 0 holds the filter's subject, the test's subject or the callee. The
    // values are copied, as `t` dies at the end of each turn.
    for (size_t i = 1; i < e.args.size(); ++i) {
      Value t;
      const Value *v = eval(*e.args[i], s, m, t);
      if (!v)
        return false;
      args.push_back(*v);
    }
    return true;
  }

  const Value *eval_filter(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0;
    const Value *subject = eval(*e.args[0], s, m, t0);
    if (!subject)
      return nullptr;
    absl::InlinedVector<Value, 4> args;
    if (!eval_rest(e, s, m, args))
      return nullptr;
    std::optional<ValueMap> kwargs = keywords(e, s, m);
    if (!kwargs)
      return nullptr;
    // These arguments only point at the subject, `args` and `kwargs`, so all three must stay in
    // place until the filter returns. The keyword pointer is null when the template gave none.
    FilterArgs fa{*subject, std::span<const Value>(args.data(), args.size()),
                  e.kwargs.empty() ? nullptr : &*kwargs, m.program->autoescape};
    return keep(e.filter(fa), m, e.line, tmp);
  }

  const Value *eval_test(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0;
    const Value *subject = eval(*e.args[0], s, m, t0);
    if (!subject)
      return nullptr;
    absl::InlinedVector<Value, 2> args;
    if (!eval_rest(e, s, m, args))
      return nullptr;
    const std::optional<bool> r =
        check(e.test(*subject, std::span<const Value>(args.data(), args.size())), m, e.line);
    if (!r)
      return nullptr;
    // `negated` flips the answer for the "is not" form: a test that holds gives true != true,
    // which is false.
    return keep(Value(*r != e.negated), tmp);
  }

  const Value *eval_sign(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0;
    const Value *v = eval(*e.args[0], s, m, t0);
    if (!v)
      return nullptr;
    if (e.kind == ExprKind::Pos) {
      if (!v->is_number() && v->kind() != Kind::Bool)
        return fail_expr(m, e.line,
                         fmt::format("bad operand type for unary +: '{}'", type_name(*v)));
      return hold(*v, *v, t0, tmp);
    }
    return keep(negate(*v), m, e.line, tmp);
  }

  const Value *eval_binary(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0, t1;
    const Value *a = eval(*e.args[0], s, m, t0);
    if (!a)
      return nullptr;
    const Value *b = eval(*e.args[1], s, m, t1);
    if (!b)
      return nullptr;
    // Concatenation is the one operator that accepts an undefined operand. For the others the
    // message names the operand at fault, the left one when both are undefined.
    if (e.op != BinOp::Concat && (a->is_undefined() || b->is_undefined()))
      return fail_expr(
          m, e.line,
          fmt::format("'{}' is undefined", describe(a->is_undefined() ? *e.args[0] : *e.args[1])));
    return keep(binary_op(e.op, *a, *b, m.program->autoescape), m, e.line, tmp);
  }

  const Value *eval_compare(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    Value t0;
    const Value *first = eval(*e.args[0], s, m, t0);
    if (!first)
      return nullptr;
    // Copied because `left` is replaced on each turn by a right operand whose temporary dies with
    // that turn.
    Value left = *first;
    // Evaluates a chain such as `1 < x < 5` as 1 < x and then x < 5, with x evaluated once. There
    // is one more operand than there are operators, and the first comparison that does not hold
    // ends the chain without evaluating the rest.
    for (size_t i = 0; i < e.cmp_ops.size(); ++i) {
      Value t1;
      const Value *right = eval(*e.args[i + 1], s, m, t1);
      if (!right)
        return nullptr;
      const std::optional<bool> holds = check(compare(e.cmp_ops[i], left, *right), m, e.line);
      if (!holds)
        return nullptr;
      if (!*holds)
        return keep(Value(false), tmp);
      left = *right;
    }
    return keep(Value(true), tmp);
  }

  const Value *eval_map(const Expr &e, const Scope &s, Module &m, Value &tmp) {
    std::vector<ValueMap::Entry> entries;
    // Keys and values alternate in `args`, so each turn takes two.
    for (size_t i = 0; i + 1 < e.args.size(); i += 2) {
      Value tk, tv;
      const Value *k = eval(*e.args[i], s, m, tk);
      if (!k)
        return nullptr;
      if (!k->is_string())
        return fail_expr(m, e.line, fmt::format("map keys must be strings, not {}", kind_name(*k)));
      const Value *v = eval(*e.args[i + 1], s, m, tv);
      if (!v)
        return nullptr;
      entries.emplace_back(k->as_string(), *v);
    }
    return keep(Value::map(std::move(entries)), tmp);
  }

  // `v` lives inside `container`; when the container is the caller's temporary, `v` must
  // be copied out before the temporary dies.
  static const Value *hold(const Value &v, const Value &container, const Value &container_tmp,
                           Value &tmp) {
    // The test is by address. In `{"a": 1}["a"]` the map sits in the caller's temporary, so the
    // element is copied out; in `user.name`, with `user` from the root value, the element outlives
    // the call and its address is returned without a copy.
    if (&container == &container_tmp)
      return keep(v, tmp);
    return &v;
  }

  const Value *undefined_member(const Expr &object, const Module &m, int line) {
    // In Chainable mode `a.b.c` with an undefined `a` is undefined as a whole; in other modes the
    // first such step fails and names the object.
    if (mode_ == UndefinedMode::Chainable)
      return &kUndefined;
    return fail_expr(m, line, fmt::format("'{}' is undefined", describe(object)));
  }

  const Value *item(const Value &obj, const Value &key, const Value &obj_tmp, Value &tmp,
                    const Expr &e, const Module &m) {
    switch (obj.kind()) {
    case Kind::Map:
      // A key that is not a string cannot match, so it gives undefined, not an error.
      if (key.is_string())
        if (const Value *v = obj.as_map().find(key.as_string()))
          return hold(*v, obj, obj_tmp, tmp);
      return &kUndefined;
    case Kind::List:
      if (key.kind() == Kind::Int) {
        int64_t i = key.as_int();
        const int64_t n = int64_t(obj.as_list().size());
        // Negative indexes count from the end: with three elements, -1 becomes 2, while -4 becomes
        // -1, fails the range check below and gives undefined.
        if (i < 0)
          i += n;
        if (i >= 0 && i < n)
          return hold(obj.as_list()[size_t(i)], obj, obj_tmp, tmp);
      }
      return &kUndefined;
    case Kind::String:
      if (key.kind() == Kind::Int) {
        // Indexes count code points, as in slices, which means that the string is split up on each
        // access.
        auto cps = code_points(obj.as_string());
        int64_t i = key.as_int();
        if (i < 0)
          i += int64_t(cps.size());
        if (i >= 0 && i < int64_t(cps.size()))
          return keep(Value(cps[size_t(i)]), tmp);
      }
      return &kUndefined;
    case Kind::Undefined: return undefined_member(*e.args[0], m, e.line);
    default: return &kUndefined;
    }
  }

  std::optional<ValueMap> keywords(const Expr &e, const Scope &s, Module &m) {
    // No keywords give an empty map; nullopt is kept for a value that failed to evaluate.
    if (e.kwargs.empty())
      return ValueMap();
    std::vector<ValueMap::Entry> entries;
    for (const Keyword &k : e.kwargs) {
      Value t;
      const Value *v = eval(*k.value, s, m, t);
      if (!v)
        return std::nullopt;
      entries.emplace_back(k.name, *v);
    }
    return ValueMap(std::move(entries));
  }

  Value loop_attr(const LoopState &l, std::string_view name) {
    if (name == "index")
      return Value(int64_t(l.index0 + 1));
    if (name == "index0")
      return Value(int64_t(l.index0));
    if (name == "first")
      return Value(l.index0 == 0);
    if (name == "last")
      return Value(l.index0 + 1 == l.length);
    if (name == "length")
      return Value(int64_t(l.length));
    // Counts down to 1, where revindex0 counts down to 0: over three elements revindex is 3, 2, 1.
    if (name == "revindex")
      return Value(int64_t(l.length - l.index0));
    if (name == "revindex0")
      return Value(int64_t(l.length - l.index0 - 1));
    if (name == "depth")
      return Value(int64_t(l.depth));
    if (name == "depth0")
      return Value(int64_t(l.depth - 1));
    // Undefined on the first pass, as nextitem is on the last. Both read the filtered list, so
    // they skip elements that the loop's condition dropped.
    if (name == "previtem")
      return l.index0 > 0 ? (*l.items)[l.index0 - 1] : Value();
    if (name == "nextitem")
      return l.index0 + 1 < l.length ? (*l.items)[l.index0 + 1] : Value();
    return Value();
  }

  Value loop_value(const LoopState &l) {
    std::vector<ValueMap::Entry> entries;
    for (std::string_view n : {"index", "index0", "first", "last", "length", "revindex",
                               "revindex0", "depth", "depth0", "previtem", "nextitem"}) {
      Value v = loop_attr(l, n);
      // Undefined entries are left out, so on the first pass the map has no previtem key; reading
      // it still gives undefined.
      if (!v.is_undefined())
        entries.emplace_back(std::string(n), std::move(v));
    }
    return Value::map(std::move(entries));
  }

  // Evaluates a call into `result`. A macro called with `direct` set renders straight
  // into it.
  Called call(const Expr &e, const Scope &s, Module &m, std::string *direct, Value &result) {
    const Expr &callee = *e.args[0];
    absl::InlinedVector<Value, 4> args;
    if (callee.kind == ExprKind::Attr) {
      // loop.cycle is answered here because the loop's state has no callable member to look up.
      if (callee.args[0]->is_loop && callee.name == "cycle")
        if (const LoopState *loop = find_loop(s)) {
          if (!eval_rest(e, s, m, args))
            return Called::Failed;
          if (!args.empty())
            result = args[loop->index0 % args.size()];
          return Called::Value;
        }
      Value t0;
      const Value *obj = eval(*callee.args[0], s, m, t0);
      if (!obj)
        return Called::Failed;
      // A map's own key comes before a method of the same name, so a map with an "items" entry
      // calls that entry. Strings have no members, so an unknown method on one falls through to
      // the "is undefined" error below.
      if ((obj->is_map() && !obj->as_map().find(callee.name)) || obj->is_string()) {
        if (!eval_rest(e, s, m, args))
          return Called::Failed;
        switch (method(*obj, callee.name, args, result, m, e.line)) {
        case MethodCall::Done: return Called::Value;
        case MethodCall::Failed: return Called::Failed;
        case MethodCall::Unknown: break;
        }
      }
    }
    Value ct;
    const Value *fn = eval(callee, s, m, ct);
    if (!fn)
      return Called::Failed;
    if (fn->is_undefined()) {
      fail(m, e.line, fmt::format("'{}' is undefined", describe(callee)));
      return Called::Failed;
    }
    if (!fn->is_callable()) {
      fail(m, e.line, fmt::format("'{}' object is not callable", type_name(*fn)));
      return Called::Failed;
    }
    args.clear();
    if (!eval_rest(e, s, m, args))
      return Called::Failed;
    std::optional<ValueMap> kwargs = keywords(e, s, m);
    if (!kwargs)
      return Called::Failed;
    const ValueMap *given = e.kwargs.empty() ? nullptr : &*kwargs;
    // A callable is either a macro or a NativeFunction. The static_cast further down depends on
    // that, so a new kind of callable needs its own branch before it.
    if (auto *macro = dynamic_cast<const MacroCallable *>(&fn->as_callable())) {
      if (direct)
        return call_macro(*macro, args, given, *direct, m, e.line) ? Called::Written
                                                                   : Called::Failed;
      std::string text;
      if (!call_macro(*macro, args, given, text, m, e.line))
        return Called::Failed;
      // The macro's module decides, not the caller's: its setting determined whether the values
      // inside the text were escaped.
      result = macro->module->program->autoescape ? Value::safe_string(std::move(text))
                                                  : Value(std::move(text));
      return Called::Value;
    }
    const auto &native = static_cast<const NativeFunction &>(fn->as_callable());
    // Native functions take one flat argument list, so the keywords travel as a single extra value
    // at its end, and only when some were given.
    if (!e.kwargs.empty())
      args.push_back(Value::kwargs(std::move(*kwargs)));
    return keep(native.call(std::span<const Value>(args.data(), args.size())), m, e.line, result)
               ? Called::Value
               : Called::Failed;
  }

  bool call_macro(const MacroCallable &macro, std::span<const Value> args, const ValueMap *kwargs,
                  std::string &out, const Module &caller, int line) {
    const MacroDef &def = *macro.def;
    // Wrong arguments are reported at the call, in the caller's template; a failure inside the
    // body is reported in the macro's own template.
    if (args.size() > def.params.size())
      return fail(caller, line,
                  fmt::format("macro '{}' takes not more than {} argument(s)", def.name,
                              def.params.size()));
    if (kwargs) {
      for (const auto &[k, v] : kwargs->entries())
        if (std::find(def.params.begin(), def.params.end(), k) == def.params.end())
          return fail(caller, line,
                      fmt::format("macro '{}' takes no keyword argument '{}'", def.name, k));
    }
    if (!enter_call(caller, line))
      return false;
    Module &home = *macro.module;
    Scope scope;
    // The scope hangs from the defining template's top level, so the body sees that template's
    // names and not the caller's variables.
    scope.parent = &home.top;
    // Parameters are bound in order: by position, then by keyword, then from the default, else as
    // undefined. The order matters, since a default is evaluated in the scope built so far: with
    // `macro f(a, b=a)`, f(1) sets b to 1.
    for (size_t i = 0; i < def.params.size(); ++i) {
      if (i < args.size()) {
        scope.vars.emplace_back(def.params[i], args[i]);
      } else if (const Value *v = kwargs ? kwargs->find(def.params[i]) : nullptr) {
        scope.vars.emplace_back(def.params[i], *v);
      } else if (def.defaults[i]) {
        Value t;
        const Value *v = eval(*def.defaults[i], scope, home, t);
        if (!v)
          return false;
        // `v` may point into scope.vars, as it does for `b=a`. Adding an entry can move that
        // storage, so the value is copied first.
        Value value = *v;
        scope.vars.emplace_back(def.params[i], std::move(value));
      } else {
        scope.vars.emplace_back(def.params[i], Value());
      }
    }
    if (!exec(def.body, scope, home, out))
      return false;
    --depth_;
    return true;
  }

  // Methods of maps and strings that templates call: d.items(), s.startswith("x"), ...
  MethodCall method(const Value &obj, std::string_view name, std::span<const Value> args,
                    Value &result, const Module &m, int line) {
    // The string argument `i`, or null after failing.
    auto arg_string = [&](size_t i) -> const std::string * {
      // Covers a missing argument and one of the wrong type with the same message.
      if (i >= args.size() || !args[i].is_string()) {
        fail(m, line, fmt::format("{}() expects a string argument", name));
        return nullptr;
      }
      return &args[i].as_string();
    };
    auto done = [](bool ok) { return ok ? MethodCall::Done : MethodCall::Failed; };
    if (obj.is_map()) {
      // Unknown is returned only for names not listed below; the caller then treats the method as
      // an undefined member.
      const auto &entries = obj.as_map().entries();
      ValueList out;
      if (name == "items") {
        for (const auto &[k, v] : entries)
          out.push_back(Value::list({Value(k), v}));
      } else if (name == "keys") {
        for (const auto &[k, v] : entries)
          out.emplace_back(k);
      } else if (name == "values") {
        for (const auto &[k, v] : entries)
          out.push_back(v);
      } else if (name == "get") {
        const std::string *key = arg_string(0);
        if (!key)
          return MethodCall::Failed;
        const Value *v = obj.as_map().find(*key);
        // A missing key gives the second argument if there is one, else none, not undefined: {"a":
        // 1}.get("b", 2) is 2.
        result = v ? *v : args.size() > 1 ? args[1] : Value::none();
        return MethodCall::Done;
      } else {
        return MethodCall::Unknown;
      }
      result = Value::list(std::move(out));
      return MethodCall::Done;
    }
    const std::string &s = obj.as_string();
    if (name == "startswith" || name == "endswith") {
      const std::string *affix = arg_string(0);
      if (!affix)
        return MethodCall::Failed;
      result = Value(name == "startswith" ? s.starts_with(*affix) : s.ends_with(*affix));
      return MethodCall::Done;
    }
    if (name == "upper" || name == "lower" || name == "strip" || name == "title" ||
        name == "capitalize") {
      // These methods are the filters of the same name, except that strip is called trim there.
      // find_filter has to know each name accepted above, because its result is called without a
      // check.
      const std::string_view filter_name = name == "strip" ? "trim" : name;
      Value self = obj;
      FilterArgs fa{self, {}, nullptr, false};
      return done(keep(find_filter(filter_name)(fa), m, line, result));
    }
    if (name == "replace") {
      Value self = obj;
      FilterArgs fa{self, args, nullptr, false};
      return done(keep(find_filter(name)(fa), m, line, result));
    }
    if (name == "split") {
      ValueList parts;
      // Without a separator the string is split at runs of whitespace and no empty pieces appear:
      // " a  b " gives "a" and "b", and an empty string gives an empty list.
      if (args.empty() || args[0].is_none()) {
        size_t i = 0;
        while (i < s.size()) {
          // The cast is needed because std::isspace is undefined for negative values, which a
          // plain char holding a non-ASCII byte may have.
          while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
          const size_t start = i;
          while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
          if (i > start)
            parts.emplace_back(s.substr(start, i - start));
        }
      } else {
        const std::string *sep = arg_string(0);
        if (!sep)
          return MethodCall::Failed;
        // An empty separator would match at `start` without moving it forward, so the search below
        // would never end.
        if (sep->empty()) {
          fail(m, line, "split() separator must not be empty");
          return MethodCall::Failed;
        }
        size_t start = 0;
        for (size_t hit; (hit = s.find(*sep, start)) != std::string::npos;
             start = hit + sep->size())
          parts.emplace_back(s.substr(start, hit - start));
        // The rest after the last separator is added even when empty, so "a,,b" gives "a", "" and
        // "b", and "a," gives "a" and "".
        parts.emplace_back(s.substr(start));
      }
      result = Value::list(std::move(parts));
      return MethodCall::Done;
    }
    return MethodCall::Unknown;
  }

  const Environment &env_;
  UndefinedMode mode_;
  // Calls, imports and includes now running, limited by enter_call.
  int depth_ = 0;
  std::vector<std::unique_ptr<Module>> modules_;
  std::optional<Error> error_; // the first failure of the render
};

// Each render gets a new Renderer, so nothing carries over from one to the next. On failure `out`
// may already hold part of the text, and the caller decides what to do with it.
Result<void> render_program(const Environment &env, const Program &program, const Value &context,
                            UndefinedMode undefined, std::string &out) {
  return Renderer(env, undefined).run(program, context, out);
}

} // namespace template_jinja::detail
