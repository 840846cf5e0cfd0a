// The parse-query hooks: the two stages of a unit's parse on the database.
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/parser/parse_queries.h"

#include <atomic>
#include <string>

#include "kestrine/incr/unwind.h"
#include "kestrine/sema/doc_comment_text.h"
#include "kestrine/sema/system_unit.h"
#include "support/log.h"

namespace kestrine {

namespace {

constexpr std::string_view kParse = "kestrine_db::parse";
std::atomic<StageObserver> g_observer{nullptr};

// The pointer is loaded once into `f`, so a concurrent `set_stage_observer(nullptr)` cannot come
// between the test and the call.
void observe(db::Database &db, db::UnitId unit, const SemaResults &results) {
  if (StageObserver f = g_observer.load())
    f(db, unit, results);
}

MainSourceKind kind_of(db::Database &db, db::UnitId unit) {
  return static_cast<MainSourceKind>(db.unit_info_data(db.unit_data(unit).info).source.kind);
}

/// At the completion cursor: the stage ends by unwinding with what the cursor saw.
void stop_at_cursor(db::Database &db, Parser &parser, db::UnitId unit,
                    const GuardedOutcome &outcome) {
  // Returns quietly unless the parse stopped at the cursor; otherwise it ends in a throw, and what
  // follows the call in a stage does not run.
  if (!outcome.kibitz)
    return;
  FileLocation at = parser.current_location();
  std::string_view path = at.path;
  if (size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  // Must come before the parser is moved from below. Lines and columns count from 0 here, hence
  // the added 1.
  log::debug(kParse, "Parser terminated at location: {}:{}:{} current: {}", path, at.line + 1,
             at.column + 1, static_cast<int>(parser.current().kind));
  Parser::Completion done = std::move(parser).finish_completion(*outcome.kibitz);
  // Positions of the stop resolve through the unit's source map, as far as it was read.
  db.specify_unit_source_map(unit, done.sema.source_map);
  // The number of scopes, three giving index 3, taken before the next line moves the vector away.
  auto current = sema::ScopeIndex::from_raw(static_cast<uint32_t>(done.scopes.size()));
  throw KibitzResult{done.mode, unit, std::move(done.context), std::move(done.scopes), current};
}

/// The parser's polls ask the engine, so that a cancellation stops a long parse where it is.
void poll_engine(db::Database &db, Parser &parser) {
  // The callback holds the database by reference, so the database has to outlive the parser.
  parser.set_cancel_check([&db] { db.unwind_if_cancelled(); });
}

// An `exception_ptr` hides its type, so it is rethrown here to find out. It must not be null,
// which `pass_on` checks first.
bool is_cancellation(const std::exception_ptr &unwind) {
  try {
    std::rethrow_exception(unwind);
  } catch (const incr::Cancelled &) {
    return true;
  } catch (...) {
    return false;
  }
}

/// Rethrows an unwind that is not the completion stop, after the error event (none for a
/// cancellation, which is no fault).
void pass_on(Parser &parser, const GuardedOutcome &outcome) {
  if (!outcome.other)
    return;
  // Leaves before the error is logged: a cancelled parse is routine.
  if (is_cancellation(outcome.other))
    std::rethrow_exception(outcome.other);
  FileLocation at = parser.current_location();
  std::string_view path = at.path;
  if (size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  log::error(kParse, "Parser panic location: {}:{}:{} current: {}", path, at.line + 1,
             at.column + 1, static_cast<int>(parser.current().kind));
  std::rethrow_exception(outcome.other);
}

// First stage: parses up to the point where the second can go on, and stores what that needs as
// the unit's parse state. Unwinds are dealt with before anything is stored, so a cancelled or
// failed parse leaves no parse state behind.
void parse_interface(db::Database &db, db::UnitId unit) {
  db::UnitInfoId info = db.unit_data(unit).info;
  db::PackageId package = db.unit_info_data(info).package;
  Sema sema(db, unit, false, db.package_options(package));
  Parser parser(std::move(sema), parser_mode(db.unit_parse_mode(info)));
  poll_engine(db, parser);
  GuardedOutcome outcome = parser.parse_unit_guarded(kind_of(db, unit));
  pass_on(parser, outcome);
  stop_at_cursor(db, parser, unit, outcome);
  auto state = std::make_shared<db::ParseState>();
  // The carry and the cursor context have to be read before `finish`, which consumes the parser.
  state->carry = parser.sema().carry();
  state->kibitz = parser.sema().kibitz_context();
  Parser::FirstPhase first = std::move(parser).finish();
  state->parser = std::move(first.state);
  state->results = std::move(first.sema);
  // The observer and the source map both use the results, so they come before the state is moved
  // into the database.
  observe(db, unit, state->results);
  db.specify_unit_source_map(unit, state->results.source_map);
  db.specify_parse_state(unit, std::move(state));
}

// Second stage: continues the parser saved by `parse_interface`, recording into `impl`. Package,
// options and source kind still come from `intf`. The saved state is shared and read through a
// const reference.
db::Shared<SyntaxTree> parse_module(db::Database &db, db::UnitId intf, db::UnitId impl) {
  db::Shared<db::ParseState> state = db.parse_state(intf);
  if (!state)
    return nullptr; // a superseded first stage: nothing to continue
  const db::ParseState &saved = *state;
  db::PackageId package = db.unit_info_data(db.unit_data(intf).info).package;
  Sema sema(db, impl, true, db.package_options(package));
  // The saved carry and cursor context go into the new `Sema` before `resume` takes it over.
  sema.take_carry(saved.carry);
  sema.kibitz_context() = saved.kibitz;
  Parser parser = Parser::resume(std::move(sema), saved.parser);
  poll_engine(db, parser);
  GuardedOutcome outcome = parser.parse_module_guarded(kind_of(db, intf));
  pass_on(parser, outcome);
  stop_at_cursor(db, parser, impl, outcome);
  ParseResults results = std::move(parser).finish_module();
  observe(db, impl, results.sema);
  db.specify_unit_source_map(impl, results.sema.source_map);
  // Without a tree, as when the mode did not ask for one, the result is null, but the source map
  // has been recorded by then.
  if (!results.tree)
    return nullptr;
  return std::make_shared<const SyntaxTree>(std::move(*results.tree));
}

void declare_missing_system(db::Database &db, db::UnitId unit) {
  db::PackageId package = db.unit_info_data(db.unit_data(unit).info).package;
  const types::CompilerOptions &options = db.package_options(package);
  declare_system_unit(db, unit, options.version, options.platform, true);
}

std::optional<std::string> sym_doc(db::Database &db, db::SymId sym) {
  return sema::compute_sym_doc(db, sym);
}

// The opening clauses of a main source, for `parse_project_info`: a first-stage parse of
// a record of its own.
db::ProjectInfo parse_main_source(db::Database &db, const db::MainSourceParse &request) {
  // With a record of its own, this parse does not touch the parse state of the unit itself. Only
  // the required packages and the uses entries are kept from it, and the rest is dropped on
  // return.
  db::UnitId unit = db::new_unit_record(db, request.info);
  Parser parser(Sema(db, unit, false, request.options), parser_mode(request.mode));
  poll_engine(db, parser);
  GuardedOutcome outcome = parser.parse_unit_guarded(static_cast<MainSourceKind>(request.kind));
  pass_on(parser, outcome);
  Parser::FirstPhase first = std::move(parser).finish();
  db::ProjectInfo info;
  for (const std::string &name : first.sema.required_packages)
    info.required.emplace_back(name);
  for (const UsesEntry &use : first.sema.uses)
    info.add_main_use(db::CompactText(use.name), use.path);
  return info;
}

// Filled by position, so the order must match the fields of `db::UnitParser`. `unit_parsers` hands
// out its address, which stays valid because the object is static.
const db::UnitParser kUnitParser{parse_interface, parse_module, declare_missing_system, sym_doc};

} // namespace

// A cursor mode takes just the kibitz mode and the position; the tree, body and flag settings are
// used for a plain parse only. `skip_bodies` is the inverse of `parse_bodies`: true gives 0.
ParseMode parser_mode(const db::ParseMode &mode) {
  if (mode.tag == db::ParseMode::Tag::Cursor)
    return ParseMode::cursor(static_cast<KibitzMode>(mode.mode), mode.pos_file, mode.pos);
  ParseMode out = ParseMode::plain(mode.build_tree);
  out.skip_bodies = mode.parse_bodies ? 0 : 1;
  out.db_parse_flag = mode.parse_flag ? 1 : 0;
  return out;
}

db::DatabaseParsers unit_parsers() { return db::DatabaseParsers{&kUnitParser, parse_main_source}; }

void set_stage_observer(StageObserver observer) { g_observer.store(observer); }

// Runs the unit through its stages and catches the `KibitzResult` that `stop_at_cursor` throws
// from either. An empty result means the parse ended without a stop at the cursor. Cancellations
// and other exceptions pass through to the caller.
std::optional<KibitzResult> parse_to_cursor(db::Database &db, db::UnitInfoId info) {
  try {
    (void)db.unit_module(db.unit(info));
  } catch (KibitzResult &result) {
    return std::move(result);
  }
  return std::nullopt;
}

} // namespace kestrine
