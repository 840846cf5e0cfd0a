// Analysis on the database as the parse queries run it: the records a unit's parse
// makes, scopes and name lookup as the parse sees them, forward and pointer types,
// implementations matched to declarations, {$IF} over declared constants, hostile
// inheritance and uses cycles, and re-use of interfaces after a body edit.
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/parser/loose_sources.h"
#include "kestrine/parser/parse_queries.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrine {
namespace {

namespace t = kestrine::types;

// What each stage of the parse queries reported, by unit name.
struct StageLog {
  std::map<std::string, int> interface_parses;
  std::map<std::string, int> module_parses;
  std::vector<std::string> semantic;
};
StageLog *g_log = nullptr;

void record_stage(db::Database &db, db::UnitId unit, const SemaResults &results) {
  if (!g_log)
    return;
  std::string name = db.unit_info_data(db.unit_data(unit).info).name.str();
  (db.unit_intf(unit) ? g_log->module_parses : g_log->interface_parses)[name]++;
  for (const ReportedDiagnostic &d : results.diagnostics)
    if (d.origin == DiagnosticOrigin::Semantic)
      g_log->semantic.push_back(name + ": " + d.diagnostic.message());
}

/// The units of one fixture folder, found along the global search path.
struct Analysis {
  db::Database db{unit_parsers()};
  db::PackageId package;
  StageLog log;

  explicit Analysis(const std::string &folder) {
    set_stage_observer(record_stage);
    g_log = &log;
    db::EnvOptions env;
    env.library_paths.search_path = {
        std::filesystem::absolute("tests/fixtures/" + folder).string()};
    db.set_env_options(env);
    db.set_open_files(db::OpenFiles{});
    package = db.new_error_package(db.intern_sym_name(db::CompactText("tests")));
  }
  ~Analysis() {
    g_log = nullptr;
    set_stage_observer(nullptr);
  }
  db::UnitInfoId info(std::string_view name) {
    return db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
  }
  db::UnitId intf(std::string_view name) { return db.unit(info(name)); }
  db::UnitId module(std::string_view name) {
    return db.unit_module_data(db.unit_module(intf(name))).unit;
  }
  db::SymId decl(db::UnitId unit, std::string_view name, uint8_t arity = 0) {
    return db.unit_data(unit).decls.get(name, arity);
  }
  db::ObjectDefId def_of(db::SymId sym) { return db::ty_object_def(db, db.sym_ty(sym)); }
  const t::TyData::Ordinal *ordinal(db::SymId sym) {
    return db.ty_data(db.sym_ty(sym)).data.get<t::TyData::Ordinal>();
  }
};

TEST(SemaRecords, DeclarationsBecomeSymbolsTypesAndUnitEntries) {
  Analysis a("scopes");
  db::UnitId main = a.intf("ScopeMain");
  db::UnitId base = a.intf("ScopeBase");
  ASSERT_EQ(a.db.unit_info_data(a.db.unit_data(main).info).source.tag, db::UnitSource::Tag::File);
  // Used units in order: System and SysInit (implicit, without source here), then the
  // uses clause.
  std::vector<std::string> uses;
  for (db::UnitInfoId u : a.db.unit_data(main).uses)
    uses.push_back(a.db.unit_info_data(u).name.str());
  EXPECT_EQ(uses, (std::vector<std::string>{"System", "SysInit", "ScopeBase"}));

  db::SymId derived = a.decl(main, "TDerived");
  ASSERT_TRUE(derived);
  EXPECT_EQ(a.db.sym_data(derived).parent, a.db.unit_data(main).sym);
  EXPECT_EQ(a.db.sym_data(derived).flags & 1u, 1u); // declared in the interface part
  db::ObjectDefId def = a.def_of(derived);
  ASSERT_TRUE(def);
  EXPECT_EQ(a.db.object_def_data(def).base, a.db.sym_ty(a.decl(base, "TBase")));
  db::SymId own = a.db.object_def_data(def).members.get("ownfield", 0);
  ASSERT_TRUE(own);
  EXPECT_EQ(a.db.sym_data(own).kind.tag, t::SymKind::Tag::Field);
  EXPECT_EQ(a.db.sym_data(own).parent, derived);

  // A routine: its signature with parameters, defaults and the argument-count range.
  db::SymId add = a.decl(main, "Add");
  ASSERT_TRUE(add);
  db::ProcDefId proc = db::sym_proc_def(a.db, add);
  ASSERT_TRUE(proc);
  const t::ProcDef &sig = a.db.proc_def_data(proc);
  ASSERT_EQ(sig.params.size(), 3u);
  EXPECT_EQ(db::sym_name(a.db, sig.params[2]), "C");
  EXPECT_EQ(sig.arg_count.start, 2);
  EXPECT_EQ(sig.arg_count.end, 3);
  EXPECT_TRUE(sig.result);
  // Its documentation comment, stripped of the markers.
  EXPECT_TRUE(a.db.unit_data(main).doc_comments.contains(add));
  EXPECT_EQ(a.db.sym_doc(add), std::optional<std::string>("Adds two numbers.\nReturns their sum."));
  EXPECT_TRUE(a.db.unit_data(main).decl_locations.find(add));

  // A generic type is entered under its arity.
  db::SymId list = a.decl(main, "TList", 1);
  ASSERT_TRUE(list);
  EXPECT_FALSE(a.decl(main, "TList", 0));
  EXPECT_EQ(db::sym_type_param_count(a.db, list), 1u);
  EXPECT_TRUE(a.log.semantic.empty()) << a.log.semantic.front();
}

TEST(SemaRecords, ConditionsSeeDeclaredConstantsAndTypes) {
  Analysis a("scopes");
  db::UnitId main = a.intf("ScopeMain");
  EXPECT_TRUE(a.decl(main, "TBig")); // {$IF Limit > 3}, Limit = 5 in ScopeBase
  EXPECT_FALSE(a.decl(main, "TSmall"));
  EXPECT_TRUE(a.decl(main, "TSeen")); // {$IF Declared(TDerived)}
}

TEST(SemaRecords, ForwardAndPointerTypesFindTheirDeclarations) {
  Analysis a("scopes");
  db::UnitId main = a.intf("ScopeMain");
  // The forward class and its full declaration share one type and one definition.
  db::SymId fwd = a.decl(main, "TForward");
  db::ObjectDefId def = a.def_of(fwd);
  ASSERT_TRUE(def);
  EXPECT_EQ(a.db.object_def_data(def).base, a.db.sym_ty(a.decl(main, "TDerived")));
  // The comment before the completing declaration documents the type.
  EXPECT_EQ(a.db.sym_doc(fwd), std::optional<std::string>("Completes the forward class."));
  // ^TNode written before TNode: the reference names TNode's symbol once the section ends.
  const t::TyData::Pointer *ptr =
      a.db.ty_data(a.db.sym_ty(a.decl(main, "PNode"))).data.get<t::TyData::Pointer>();
  ASSERT_NE(ptr, nullptr);
  EXPECT_EQ(db::ty_decl_sym(a.db, ptr->target), a.decl(main, "TNode"));
}

TEST(SemaRecords, EnumerationBoundsAreTheSmallestAndLargestValue) {
  Analysis a("scopes");
  db::UnitId main = a.intf("ScopeMain");
  struct Case {
    const char *type;
    int64_t low, high;
  } cases[] = {{"TPair", 1, 5}, {"TColor", 0, 2}};
  for (const Case &c : cases) {
    const t::TyData::Ordinal *ord = a.ordinal(a.decl(main, c.type));
    ASSERT_NE(ord, nullptr) << c.type;
    EXPECT_EQ(ord->low, c.low) << c.type;
    EXPECT_EQ(ord->high, c.high) << c.type;
  }
  // Unscoped elements are unit names too, with their values.
  db::SymId b = a.db.unit_data(main).symbol_table.get("PairB", 0);
  ASSERT_TRUE(b);
  const t::ConstValue *v = a.db.sym_data(b).kind.const_value();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, t::ConstValue::integer(1));
}

TEST(SemaRecords, TheImplementationStartsWithTheSwitchesTheInterfaceLeft) {
  Analysis a("stages");
  db::UnitId intf = a.intf("StageSwitch");
  db::UnitId impl = a.module("StageSwitch");
  ASSERT_NE(impl, intf);
  // Before {$SCOPEDENUMS ON} the elements are unit names; after it, in the second stage
  // too, they are not.
  EXPECT_TRUE(a.db.unit_data(intf).symbol_table.get("EarlyA", 0));
  EXPECT_TRUE(a.decl(impl, "TLate"));
  EXPECT_FALSE(a.db.unit_data(impl).symbol_table.get("LateA", 0));
  EXPECT_FALSE(a.db.unit_data(intf).symbol_table.get("LateA", 0));
}

TEST(SemaRecords, ImplementationsMatchTheirDeclarations) {
  Analysis a("scopes");
  db::UnitId base = a.intf("ScopeBase");
  db::UnitId impl = a.module("ScopeBase");
  ASSERT_NE(impl, base);
  EXPECT_EQ(a.db.unit_intf(impl), base);
  db::ObjectDefId def = a.def_of(a.decl(base, "TBase"));
  // Both overloads of Run, the newest first in the chain, each found again by its body.
  db::SymId run = a.db.object_def_data(def).members.get("Run", 0);
  ASSERT_TRUE(run);
  db::SymId older = a.db.sym_data(run).kind.overload_next();
  ASSERT_TRUE(older);
  for (db::SymId s : {run, older, a.db.object_def_data(def).members.get("Twice", 0)}) {
    auto loc = a.db.unit_data(impl).decl_locations.find(s);
    ASSERT_TRUE(loc) << db::sym_name(a.db, s);
    EXPECT_NE(loc->first, 0u) << db::sym_name(a.db, s) << " has no second location";
  }
  // No implementation declared a symbol of its own in the implementation part.
  EXPECT_FALSE(a.db.unit_data(impl).decls.get("Run", 0));
  EXPECT_TRUE(a.log.semantic.empty()) << a.log.semantic.front();
}

TEST(SemaRecords, ClassesThatInheritFromThemselvesAreReportedAndWalksEnd) {
  Analysis a("scopes");
  db::UnitId loop = a.intf("Loop");
  (void)a.module("Loop");
  std::vector<std::string> expected = {"Loop: E2086 Type 'TA' is not yet completely defined",
                                       "Loop: E2086 Type 'TC' is not yet completely defined"};
  EXPECT_EQ(a.log.semantic, expected);
  // No chain of bases returns to where it started.
  for (std::string_view name : {"TA", "TB", "TC"}) {
    db::ObjectDefId def = a.def_of(a.decl(loop, name));
    ASSERT_TRUE(def) << name;
    std::vector<db::TyId> chain{a.db.sym_ty(a.decl(loop, name))};
    for (db::TyId b = a.db.object_def_data(def).base; b;
         b = a.db.object_def_data(db::ty_object_def(a.db, b)).base) {
      ASSERT_EQ(std::find(chain.begin(), chain.end(), b), chain.end()) << name;
      chain.push_back(b);
      if (!db::ty_object_def(a.db, b))
        break;
    }
  }
}

TEST(SemaRecords, InterfacesThatUseEachOtherAreACircularReference) {
  Analysis a("cycle");
  db::UnitId cyc_a = a.intf("CycA");
  (void)a.module("CycA");
  EXPECT_EQ(a.log.semantic,
            (std::vector<std::string>{"CycB: F2047 Circular unit reference to 'CycA'"}));
  // CycA still sees CycB; CycB counts CycA as missing.
  EXPECT_TRUE(db::unit_find_in_used_units(a.db, cyc_a, "FromB", 0));
  std::vector<std::string> uses;
  for (db::UnitInfoId u : a.db.unit_data(a.intf("CycB")).uses)
    uses.push_back(a.db.unit_info_data(u).name.str());
  EXPECT_EQ(uses, (std::vector<std::string>{"System", "SysInit"}));
}

TEST(SemaRecords, AskingAgainParsesNothingAndABodyEditParsesTheEditedUnitAgain) {
  Analysis a("scopes");
  (void)a.module("ScopeMain");
  (void)a.module("ScopeBase");
  (void)a.module("ScopeMain");
  EXPECT_EQ(a.log.interface_parses["ScopeMain"], 1);
  EXPECT_EQ(a.log.module_parses["ScopeMain"], 1);
  EXPECT_EQ(a.log.interface_parses["ScopeBase"], 1);
  EXPECT_EQ(a.log.module_parses["ScopeBase"], 1);
  // Change one routine body of the used unit (same length, so no position moves).
  db::SourceFileId file = a.db.unit_info_data(a.info("ScopeBase")).source.file;
  std::string text = a.db.source_file_text(file);
  size_t at = text.find("Result := X * 2;");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "Result := X + X;");
  a.db.set_source_file_text(file, text);
  (void)a.module("ScopeBase");
  EXPECT_EQ(a.log.interface_parses["ScopeBase"], 2);
  EXPECT_EQ(a.log.module_parses["ScopeBase"], 2);
  // The edited unit's interface is the same again.
  db::UnitId base = a.intf("ScopeBase");
  EXPECT_TRUE(a.decl(base, "TBase"));
  EXPECT_TRUE(a.decl(base, "Limit"));
}

TEST(SemaRecords, ACursorEndsTheParseWithWhatItSaw) {
  Analysis a("scopes");
  db::UnitInfoId info = a.info("ScopeBase");
  db::SourceFileId file = a.db.unit_info_data(info).source.file;
  const std::string &text = a.db.source_file_text(file);
  auto at = static_cast<uint32_t>(text.find("Limit = 5") + 5); // right after the name
  a.db.set_kibitz(
      db::Kibitz{db::KibitzMode::Hover, info, FileOffset{SourceFile{file.as_u32()}, at}});
  try {
    // The stop comes in the first stage, or at the latest at the end of the second.
    (void)a.db.unit_module(a.db.unit(info));
    ADD_FAILURE() << "the parse did not stop at the cursor";
  } catch (const KibitzResult &stop) {
    EXPECT_EQ(stop.mode, KibitzMode::Hover);
    ASSERT_NE(stop.context.sym, 0u);
    EXPECT_EQ(db::sym_name(a.db, db::SymId::from_u32(stop.context.sym)), "Limit");
  }
  // Once the cursor is gone the unit parses to its end.
  a.db.set_kibitz(std::nullopt);
  EXPECT_TRUE(a.decl(a.intf("ScopeBase"), "Limit"));
}

// Lookup as the parse sees it, on the context of a parsed unit.
TEST(SemaLookup, ScopesFromTheInnermostOut) {
  LooseSources files;
  SourceFile u =
      files.add("L.pas", "unit L; interface type\n"
                         "TBase = class Shared: Integer; Inherited1: Integer; end;\n"
                         "TRec = record RecField: Integer; Shared: string; end;\n"
                         "TKid = class(TBase) Own: Integer; procedure M(Param: Integer); end;\n"
                         "var Shared: Byte;\n"
                         "implementation end.");
  Parser parser(files.make_sema(u, LooseSources::default_options()), ParseMode::plain(false));
  ASSERT_TRUE(parser.parse_unit_guarded(MainSourceKind::Unit).ok());
  Sema &sema = parser.sema();
  db::Database &db = files.database();
  auto kind_parent = [&](Sym s) {
    if (s == 0)
      return std::string("none");
    db::SymId id = db::SymId::from_u32(s);
    db::SymId parent = db.sym_data(id).parent;
    return std::string(parent ? db::sym_name(db, parent) : "") + "." +
           std::string(db::sym_name(db, id));
  };
  Sym kid = sema.lookup("tkid");
  ASSERT_NE(kid, 0u);
  Ty kid_ty = db.sym_ty(db::SymId::from_u32(kid)).as_u32();
  Ty rec_ty = db.sym_ty(db::SymId::from_u32(sema.lookup("TRec"))).as_u32();
  Sym method = sema.lookup_member(kid_ty, "M");
  Ty routine = db.sym_ty(db::SymId::from_u32(method)).as_u32();

  EXPECT_EQ(kind_parent(sema.lookup("Shared")), "L.Shared"); // the unit
  EXPECT_EQ(kind_parent(sema.lookup_member(kid_ty, "Inherited1")),
            "TBase.Inherited1");                                    // an ancestor
  EXPECT_EQ(kind_parent(sema.lookup("Integer")), "System.Integer"); // System last
  sema.push_scope({ScopeRequest::Kind::Local, routine, {}});        // the body of TKid.M
  EXPECT_EQ(kind_parent(sema.lookup("Param")), "M.Param");          // parameters first
  EXPECT_EQ(kind_parent(sema.lookup("Self")), "M.Self");
  EXPECT_EQ(db.sym_ty(db::SymId::from_u32(sema.lookup("Self"))).as_u32(), kid_ty);
  EXPECT_EQ(sema.lookup("Result"), 0u);                          // a procedure has none
  EXPECT_EQ(kind_parent(sema.lookup("Shared")), "TBase.Shared"); // then the Self chain
  EXPECT_EQ(kind_parent(sema.lookup("Own")), "TKid.Own");
  sema.push_scope({ScopeRequest::Kind::With, rec_ty, {}}); // with Rec do
  EXPECT_EQ(kind_parent(sema.lookup("Shared")), "TRec.Shared");
  sema.push_scope(ScopeRequest::block());
  ParsedIdent local;
  local.name = compact_text::CompactText("Shared");
  Sym var = sema.declare_local_var({}, local); // an inline var
  EXPECT_EQ(sema.lookup("Shared"), var);
  sema.pop_scope(); // the block ends
  EXPECT_EQ(kind_parent(sema.lookup("Shared")), "TRec.Shared");
  sema.pop_scope();
  sema.push_scope({ScopeRequest::Kind::WithTypeParams, 0, {}});
  GenericParamGroupDecl group;
  group.params.push_back({{}, ParsedIdent{compact_text::CompactText("T"), {}, false}});
  sema.declare_scope_type_params({group});
  EXPECT_EQ(db.sym_data(db::SymId::from_u32(sema.lookup("T"))).kind.tag,
            t::SymKind::Tag::TypeParam);
  sema.pop_scope();
  sema.pop_scope();
  EXPECT_EQ(sema.lookup("T"), 0u);
  EXPECT_EQ(sema.lookup("Param"), 0u);
}

// A helper declared in the unit hides the members of the type it helps.
TEST(SemaLookup, AHelperOfTheUnitHidesTheHelpedMembers) {
  LooseSources files;
  SourceFile u = files.add("H.pas", "unit H; interface type\n"
                                    "TFoo = class procedure Bar; procedure Baz; end;\n"
                                    "TFooHelper = class helper for TFoo procedure Bar; end;\n"
                                    "implementation end.");
  Parser parser(files.make_sema(u, LooseSources::default_options()), ParseMode::plain(false));
  ASSERT_TRUE(parser.parse_unit_guarded(MainSourceKind::Unit).ok());
  Sema &sema = parser.sema();
  db::Database &db = files.database();
  auto parent_of = [&](Sym s) {
    if (s == 0)
      return std::string("none");
    return std::string(db::sym_name(db, db.sym_data(db::SymId::from_u32(s)).parent));
  };
  auto member = [&](std::string_view name) {
    sema::ExprValue foo = sema.resolve_designator(nullptr, "TFoo", {}, false, false, false);
    return sema.resolve_designator(&foo, name, {}, false, false, false).sym.as_u32();
  };
  EXPECT_EQ(parent_of(member("Bar")), "TFooHelper");
  EXPECT_EQ(parent_of(member("Baz")), "TFoo");
}

// Unit names, dotted or not, are names in code: the heading's and the used units'.
TEST(SemaLookup, UnitNamesResolveThroughTheNamespaceTable) {
  LooseSources files;
  SourceFile u =
      files.add("Acme.Geo.pas", "unit Acme.Geo; interface const Limit = 7; implementation end.");
  Parser parser(files.make_sema(u, LooseSources::default_options()), ParseMode::plain(false));
  ASSERT_TRUE(parser.parse_unit_guarded(MainSourceKind::Unit).ok());
  Sema &sema = parser.sema();
  db::Database &db = files.database();
  auto kind_of = [&](Sym s) { return db.sym_data(db::SymId::from_u32(s)).kind.tag; };
  for (std::string_view name : {"System", "SysInit", "acme"}) {
    Sym s = sema.lookup(name);
    ASSERT_NE(s, 0u) << name;
    EXPECT_EQ(kind_of(s), t::SymKind::Tag::Namespace) << name;
  }
  struct Case {
    std::string_view name;
    std::string_view parent; // "" for no symbol
  } cases[] = {
      {"System.Integer", "System"}, {"system.TObject", "System"}, {"Acme.Geo.Limit", "Acme.Geo"},
      {"Acme.Geo.Missing", ""},     {"Acme.Limit", ""},
  };
  for (const Case &c : cases) {
    sema::ExprValue v = sema.resolve_designator(nullptr, c.name, {}, false, false, false);
    if (c.parent.empty()) {
      EXPECT_FALSE(v.sym) << c.name;
      continue;
    }
    ASSERT_TRUE(v.sym) << c.name;
    db::SymId parent = db.sym_data(v.sym).parent;
    EXPECT_EQ(parent ? db::sym_name(db, parent) : "", c.parent) << c.name;
  }
  EXPECT_EQ(
      sema.resolve_designator(nullptr, "Acme.Geo.Limit", {}, false, false, false).value->debug(),
      ConstValue::integer(7).debug());
}

TEST(SemaDeclare, RedeclarationsAreReportedAndOverloadsChained) {
  struct Case {
    const char *decls;
    const char *expected; // semantic diagnostics, one a line
  } cases[] = {
      {"var A: Integer; A: string;", "E2004 Identifier redeclared 'A'\n"},
      {"type T = (X, Y); const X = 1;", "E2004 Identifier redeclared 'X'\n"},
      // The element's unit-level copy displaces the constant.
      {"const X = 1; type T = (X, Y);", "E2004 Identifier redeclared 'X'\n"},
      // An enumeration inside a class still reaches the unit's table.
      {"type C = class type K = (X, Y); end; var X: Integer;", "E2004 Identifier redeclared 'X'\n"},
      {"procedure P(I: Integer); overload; procedure P(S: string); overload;", ""},
      {"type R = record F: Integer; F: Byte; end;", "E2004 Identifier redeclared 'F'\n"},
      {"type TS = (One, Two); {$SCOPEDENUMS ON} TT = (One, Two);", ""},
  };
  for (const Case &c : cases) {
    LooseSources files;
    SourceFile u =
        files.add("D.pas", std::string("unit D; interface ") + c.decls + " implementation end.");
    Parser parser(files.make_sema(u, LooseSources::default_options()), ParseMode::plain(false));
    ASSERT_TRUE(parser.parse_file_guarded(MainSourceKind::Unit).ok()) << c.decls;
    ParseResults results = std::move(parser).finish_file();
    std::string got;
    for (const ReportedDiagnostic &d : results.sema.diagnostics)
      got += d.diagnostic.message() + "\n";
    EXPECT_EQ(got, c.expected) << c.decls;
  }
}

TEST(UnitOptions, EverySwitchComesFromThePackageBlock) {
  t::CompilerOptions all(env::CompilerVersion::Delphi11, env::Platform::Win64);
#define KESTRINE_SWITCH(name, on) all.name = true;
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  all.conditional_defines = {db::CompactText("RELEASE")};
  UnitOptions on(all);
  for (uint8_t v = 0; v < static_cast<uint8_t>(CompilerDirectiveId::None); ++v) {
    auto id = static_cast<CompilerDirectiveId>(v);
    if (switch_slot(id)) {
      EXPECT_EQ(on.switch_state(id), 1) << compiler_directive_name(id);
    }
  }
  EXPECT_EQ(on.old_obj_warn, 1);
  EXPECT_EQ(on.platform, env::Platform::Win64);
  EXPECT_EQ(on.defines, (std::vector<std::string>{"RELEASE"}));
  t::CompilerOptions none(env::CompilerVersion::Delphi11, env::Platform::Win32);
#define KESTRINE_SWITCH(name, on) none.name = false;
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  UnitOptions off(none);
  EXPECT_EQ(off.switch_state(CompilerDirectiveId::ScopedEnums), 0);
  EXPECT_EQ(off.switch_state(CompilerDirectiveId::Assertions), 0);
}

} // namespace
} // namespace kestrine
