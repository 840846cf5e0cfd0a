/*
 * Checks how a unit's symbols become a sorted list of outline items, with a map from each
 * lower-case key to its run of items. The symbols are built by hand with ModelBuilder inside
 * `in_query`, while the Pascal text supplies the offsets their locations point to. Locations and
 * source map have to be in place before the index is asked for, since a symbol without a location,
 * or a unit without a map, gives no items. Later tests compare whole indexes, check the outline
 * kind of single symbols and collect a project's indexes through the units it uses.
 */
#include "kestrine/db/symbol_index.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include "fst/automaton.h"
#include "model_builder.h"

namespace kestrine::db {
namespace {

constexpr std::string_view kSource = R"(unit U;
interface
type
  TFoo = class
    procedure Bar;
    procedure Foo(A: Integer); overload;
    procedure Foo(S: string); overload;
  end;
  TColor = (Red, Green);
  THidden = record X: Integer; end;
implementation
procedure TFoo.Bar;
begin
end;
end.
)";

// Records the declaration `decl` (the first occurrence at or after `from`) of `sym` with
// its name `name` inside it; returns where the declaration ends.
size_t locate(LocTable &table, SymId sym, std::string_view decl, std::string_view name,
              size_t from = 0) {
  size_t start = kSource.find(decl, from);
  EXPECT_NE(start, std::string_view::npos) << decl;
  // The first occurrence of the name after the declaration's start must be the declared name: for
  // `procedure TFoo.Bar;` the search for `Bar` lands 15 characters in, past the qualifier.
  size_t name_at = kSource.find(name, start);
  table.push_keyed(sym, main_file_pos(uint32_t(start)),
                   main_file_pos(uint32_t(start + decl.size())), main_file_pos(uint32_t(name_at)),
                   uint32_t(name.size()));
  return start + decl.size();
}

struct Line {
  uint32_t line, column;
};
LineColRange range(Line a, Line b) { return LineColRange{{a.line, a.column}, {b.line, b.column}}; }

class SymbolIndexTest : public ::testing::Test {
protected:
  // Fills the database with the model of kSource. `scoped_enums` changes just the flag on TColor's
  // definition; the unit-level copies of Red and Green are declared either way, so it is the index
  // that has to leave them out when the flag is set.
  void build(bool scoped_enums) {
    SourceFileId file = db.intern_source_file(SourceFilePath{"/src/U.pas"});
    db.set_source_file_text(file, std::string(kSource));
    in_query(db, 1, [&] {
      ModelBuilder m(db, "U");
      unit = m.u.unit;
      LocTable &t = db.unit_data_for_update(unit).decl_locations;
      locate(t, m.u.sym, "unit U;", "U");
      foo = m.decl(m.type("TFoo"));
      m.object(foo, ObjectKind::Class);
      locate(t, foo, "TFoo = class", "TFoo");
      bar = m.member(m.method(foo, "Bar", MethodKind::Procedure, {}));
      // Bar gets two locations: this one in the class and, at the end of build, that of its body.
      // The index then reports the later one as `location` and the earlier one as
      // `forward_location`.
      size_t after = locate(t, bar, "procedure Bar;", "Bar");
      // As declarations chain overloads: the table holds the newest, whose next is the older.
      SymId foo_a =
          m.method(foo, "Foo", MethodKind::Procedure, {{"A", m.integer()}}, {}, kSymOverload);
      // foo_a is not passed to `m.member`, so the index can reach it just by following this link.
      SymId foo_s = m.member(m.method(foo, "Foo", MethodKind::Procedure, {{"S", m.string()}}, {},
                                      kSymOverload, foo_a));
      locate(t, foo_a, "procedure Foo(A: Integer);", "Foo");
      locate(t, foo_s, "procedure Foo(S: string);", "Foo");

      SymId color = m.decl(m.type("TColor"));
      EnumDef colors;
      colors.scoped = scoped_enums;
      // The definition starts empty to break a circle: the type needs its id, the elements need
      // the type, and the definition needs the elements. The filled `colors` replaces it after the
      // loop.
      EnumDefId colors_def = db.new_enum_def(EnumDef{});
      TyId color_ty =
          m.ty(TyData::ordinal(OrdRepr::UInt8, 0, 1, OrdKind::Enum, 1, colors_def), color, m.u.ty);
      db.set_sym_ty(color, color_ty);
      locate(t, color, "TColor = (Red, Green);", "TColor");
      for (auto [name, v] : {std::pair{"Red", 0}, {"Green", 1}}) {
        SymId e = make_sym(db, name, SymKind::constant(ConstValue::integer(v)), color, color_ty);
        colors.members.insert_replace(name, 0, e);
        locate(t, e, name, name, kSource.find("(Red"));
        // The unit-level copy of the element resolves to the element's location.
        SymId copy =
            make_sym(db, name, SymKind::constant(ConstValue::integer(v)), m.u.sym, color_ty);
        m.decl(copy);
        t.link_forward(e, copy);
      }
      db.enum_def_data_for_update(colors_def) = std::move(colors);

      // Declared by the analysis itself: no location, nothing below it either.
      SymId hidden = m.decl(m.type("THidden"));
      m.object(hidden, ObjectKind::Record);
      // X does get a location, which shows that the missing one of THidden is enough to keep its
      // fields out: neither `thidden` nor `thidden.x` is among the expected keys.
      SymId x = m.member(make_sym(db, "X", SymKind::field(false), hidden, m.integer()));
      locate(t, x, "X: Integer", "X");

      locate(t, bar, "procedure TFoo.Bar;\nbegin\nend;", "Bar", after);
      db.specify_unit_source_map(
          unit, std::make_shared<const SourceMap>(kestrine::SourceFile{file.as_u32()}));
    });
  }
  const SymbolIndex &index() { return *db.unit_symbol_index(unit); }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const SymbolItem &item : index().items)
      out.push_back(symbol_item_key(item));
    return out;
  }

  Database db;
  UnitId unit;
  SymId foo, bar;
};

// Expects ten items in the order of their lower-case keys, where a member's key is its container
// and name joined by a dot. The positions used below follow from that order: 5 is TFoo, 7 and 8
// are the two Foo overloads, 9 is the unit.
TEST_F(SymbolIndexTest, ItemsSortedByFoldedKey) {
  build(false);
  EXPECT_EQ(keys(),
            (std::vector<std::string>{"green", "red", "tcolor", "tcolor.green", "tcolor.red",
                                      "tfoo", "tfoo.bar", "tfoo.foo", "tfoo.foo", "u"}));
  const SymbolIndex &ix = index();
  // The chain is collected from its end: the overloads come in declaration order.
  EXPECT_EQ(ix.items[7].detail, CompactText("(A: Integer)"));
  EXPECT_EQ(ix.items[8].detail, CompactText("(S: string)"));
  EXPECT_EQ(ix.items[5].name, CompactText("TFoo"));
  EXPECT_EQ(ix.items[5].detail, CompactText(" = class"));
  EXPECT_FALSE(ix.items[5].container.has_value());
  EXPECT_EQ(ix.items[6].container, CompactText("TFoo"));
  // Green has the value 1, so its detail shows the type's name around that number.
  EXPECT_EQ(ix.items[3].detail, CompactText(" = TColor(1)"));
  EXPECT_EQ(ix.items[0].kind, 25);
  EXPECT_EQ(ix.items[5].kind, 11);
  EXPECT_EQ(ix.items[2].kind, 18);
  EXPECT_EQ(ix.items[9].kind, 9);

  // One key per run of equal keys.
  EXPECT_EQ(ix.map.size(), 9u);
  std::optional<uint64_t> run = ix.map.get("tfoo.foo");
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(ix.items_for(*run).size(), 2u);
  // Comparing addresses shows that items_for gives a view into `items` and not a copy of the run.
  EXPECT_EQ(&ix.items_for(*run)[0], &ix.items[7]);
}

TEST(SymbolIndex, ALongOverloadChainOnASmallStack) {
  // 30,000 overloads of Foo, collected on a 256 KB stack: the chain is followed in a loop.
  constexpr int kOverloads = 30000;
  Database db;
  SourceFileId file = db.intern_source_file(SourceFilePath{"/src/U.pas"});
  db.set_source_file_text(file, std::string(kSource));
  UnitId unit;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    unit = m.u.unit;
    LocTable &t = db.unit_data_for_update(unit).decl_locations;
    locate(t, m.u.sym, "unit U;", "U");
    SymId foo = m.decl(m.type("TFoo"));
    m.object(foo, ObjectKind::Class);
    locate(t, foo, "TFoo = class", "TFoo");
    SymId newest;
    for (int i = 0; i < kOverloads; ++i) {
      // The first overload alone takes a parameter, so that its detail `(A: Integer)` tells it
      // from the rest when the order is checked.
      newest = i == 0 ? m.method(foo, "Foo", MethodKind::Procedure, {{"A", m.integer()}}, {},
                                 kSymOverload)
                      : m.method(foo, "Foo", MethodKind::Procedure, {}, {}, kSymOverload, newest);
      locate(db.unit_data_for_update(unit).decl_locations, newest, "procedure Foo(A: Integer);",
             "Foo");
    }
    // Entered once, after the loop, because the newest overload heads the chain and its links lead
    // down to the first.
    db.object_def_data_for_update(sym_object_def(db, foo)).members.insert_replace("Foo", 0, newest);
    db.specify_unit_source_map(
        unit, std::make_shared<const SourceMap>(kestrine::SourceFile{file.as_u32()}));
  });
  std::vector<SymbolItem> items;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Recursion along the chain would have less than 9 bytes of stack for each overload (262,144 /
  // 30,000), so it could not get through.
  pthread_attr_setstacksize(&attr, 256 << 10);
  // The start function takes a single `void *`, so the lambda captures nothing and gets its data
  // through this struct. The references stay valid because the thread is joined before these
  // locals go away.
  struct Work {
    Database &db;
    UnitId unit;
    std::vector<SymbolItem> &items;
  } work{db, unit, items};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *arg) -> void * {
                  auto *w = static_cast<Work *>(arg);
                  // The index is first asked for here, so the collecting runs on the small stack
                  // and not on the main thread's.
                  w->items = w->db.unit_symbol_index(w->unit)->items;
                  return nullptr;
                },
                &work),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(items.size(), size_t{kOverloads} + 2); // U, TFoo and the overloads
  // Sorted by key, equal keys in declaration order: the first declared comes first.
  EXPECT_EQ(items[1].detail, CompactText("(A: Integer)"));
  EXPECT_EQ(items[1].container, CompactText("TFoo"));
}

TEST_F(SymbolIndexTest, ScopedEnumerationsListElementsOnlyUnderTheirType) {
  build(true);
  EXPECT_EQ(keys(), (std::vector<std::string>{"tcolor", "tcolor.green", "tcolor.red", "tfoo",
                                              "tfoo.bar", "tfoo.foo", "tfoo.foo", "u"}));
}

TEST_F(SymbolIndexTest, LocationsOfDeclarationAndImplementation) {
  build(false);
  const SymbolIndex &ix = index();
  const SymbolItem &bar_item = ix.items_for(*ix.map.get("tfoo.bar"))[0];
  // Implemented at lines 11-13 after its declaration in the class on line 4.
  EXPECT_EQ(bar_item.location.range, range({11, 0}, {13, 4}));
  // `procedure TFoo.` is 15 characters long, so the name covers columns 15 up to but not including
  // 18.
  EXPECT_EQ(bar_item.location.selection_range, range({11, 15}, {11, 18}));
  ASSERT_TRUE(bar_item.forward_location.has_value());
  // `procedure Bar;` is indented by 4 and 14 characters long, hence columns 4 to 18; its name
  // starts 10 further in, at 14.
  EXPECT_EQ(bar_item.forward_location->range, range({4, 4}, {4, 18}));
  EXPECT_EQ(bar_item.forward_location->selection_range, range({4, 14}, {4, 17}));
  const SymbolItem &foo_item = ix.items_for(*ix.map.get("tfoo"))[0];
  EXPECT_FALSE(foo_item.forward_location.has_value());
  EXPECT_EQ(foo_item.location.file, db.intern_source_file(SourceFilePath{"/src/U.pas"}));
  // The unit-level copy of Red resolves to the element.
  const SymbolItem &red = ix.items_for(*ix.map.get("red"))[0];
  EXPECT_EQ(red.location, ix.items_for(*ix.map.get("tcolor.red"))[0].location);
}

TEST_F(SymbolIndexTest, AutomatonSearch) {
  build(false);
  const SymbolIndex &ix = index();
  // Runs an automaton over the map's keys and lists the items behind each hit. Matching works on
  // the lower-case keys, but the names come out as declared: `TFoo.Bar` for the key `tfoo.bar`.
  auto found = [&](const fst::Automaton &a) {
    std::vector<std::string> out;
    for (fst::Stream s = ix.map.search(a); s.next();)
      for (const SymbolItem &item : ix.items_for(s.value()))
        out.push_back(item.container ? fmt::format("{}.{}", *item.container, item.name)
                                     : item.name.str());
    return out;
  };
  // The letters need only appear in order: `tfoo.bar` holds f, b, a and r, and no other key has a
  // b.
  EXPECT_EQ(found(fst::IgnoreCaseSubsequence("fbar")), (std::vector<std::string>{"TFoo.Bar"}));
  EXPECT_EQ(found(fst::StartsWith("tfoo.")),
            (std::vector<std::string>{"TFoo.Bar", "TFoo.Foo", "TFoo.Foo"}));
  EXPECT_EQ(found(fst::ExactKey("thidden")), std::vector<std::string>{});
}

TEST(SymbolIndex, UnitWithoutSourceMapIsEmpty) {
  Database db;
  UnitId unit;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    unit = m.u.unit;
    SymId a = m.decl(make_sym(db, "A", SymKind::simple(Tag::Var), m.u.sym));
    // A does have a location, so the missing source map is what leaves the index empty.
    db.unit_data_for_update(unit).decl_locations.push_keyed(a, 1, 2, 1, 1);
  });
  EXPECT_TRUE(db.unit_symbol_index(unit)->items.empty());
  EXPECT_TRUE(db.unit_symbol_index(unit)->map.empty());
}

TEST(SymbolIndex, EqualityIgnoresCaseOfTexts) {
  SymbolItem a;
  a.name = "TFoo";
  a.detail = " = class";
  SymbolItem b = a;
  b.name = "tfoo";
  b.detail = " = CLASS";
  EXPECT_TRUE(SymbolIndex::build({a}) == SymbolIndex::build({b}));
  // The texts still differ in case, which the check above found equal, so the kind alone decides
  // here.
  b.kind = 12;
  EXPECT_FALSE(SymbolIndex::build({a}) == SymbolIndex::build({b}));
  SymbolItem c = a;
  c.container = "X";
  EXPECT_FALSE(SymbolIndex::build({a}) == SymbolIndex::build({c}));
  c = a;
  c.forward_location = a.location;
  EXPECT_FALSE(SymbolIndex::build({a}) == SymbolIndex::build({c}));
  // Both sides have the same single key and differ in the length of its run, one item against two.
  EXPECT_FALSE(SymbolIndex::build({a}) == SymbolIndex::build({a, a}));
}

TEST(SymbolIndex, OutlineKinds) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    // Makes a type symbol over `t`, so that the expected kind follows the type behind the name: 18
    // for an enumeration, 19 for a procedural type, 20 for Integer.
    auto type_of = [&](TyId t) { return m.type("T", {}, t); };
    SymId cls = m.type("TC");
    m.object(cls, ObjectKind::Class);
    SymId rec = m.type("TR");
    m.object(rec, ObjectKind::Record);
    EnumDefId e = db.new_enum_def(EnumDef{});
    TyId enum_ty = m.ty(TyData::ordinal(OrdRepr::UInt8, 0, 0, OrdKind::Enum, 1, e));
    struct Case {
      SymId sym;
      uint8_t kind;
    };
    // A constant's kind depends on both its type and its tag: a plain constant gets 22 with type
    // Integer but 25 with an enumeration type, while a typed constant of that enumeration stays at
    // 22. A type symbol with no type set and the error symbol both get 20, the same as the Integer
    // alias.
    const Case cases[] = {
        {m.method(cls, "Create", MethodKind::Constructor, {}), 2},
        {m.method(cls, "Op", MethodKind::ClassOperator, {}), 8},
        {m.method(m.u.sym, "F", MethodKind::Function, {}, m.integer()), 24},
        {rec, 12},
        {cls, 11},
        {make_sym(db, "P", SymKind::property(false), cls), 28},
        {m.u.sym, 9},
        {make_sym(db, "N", SymKind::simple(Tag::Namespace)), 9},
        {type_of(enum_ty), 18},
        {type_of(m.proc({}, MethodKind::Procedure, {})), 19},
        {type_of(m.integer()), 20},
        {m.type("TNone"), 20},
        {make_sym(db, "E", SymKind::simple(Tag::Error)), 20},
        {make_sym(db, "V", SymKind::simple(Tag::ThreadVar)), 21},
        {make_sym(db, "K", SymKind::constant(ConstValue::integer(1)), {}, m.integer()), 22},
        {make_sym(db, "K", SymKind::constant(ConstValue::integer(0)), {}, enum_ty), 25},
        {make_sym(db, "K", SymKind::simple(Tag::TypedConstant), {}, enum_ty), 22},
        {make_sym(db, "R", SymKind::resource_string(ConstValue::string("r"))), 23},
        {make_sym(db, "F", SymKind::field(true), cls), 26},
        {make_sym(db, "L", SymKind::simple(Tag::Label)), 30},
        {make_sym(db, "T", SymKind::type_param(0)), 31},
        {make_sym(db, "A", SymKind::param(ParamModifier::None)), 32},
    };
    for (const Case &c : cases)
      EXPECT_EQ(sym_outline_kind(db, c.sym), c.kind) << sym_name(db, c.sym);
  });
}

// The indexes of a project: its package's units and the units they use, each file once,
// the interface part's uses before the implementation's.
TEST(ProjectSymbolIndexes, EachUsedFileOnceUnlessStopped) {
  Database db;
  PackageId package;
  std::vector<UnitInfoId> infos;
  std::vector<UnitId> units;
  std::vector<UnitModuleId> modules;
  std::vector<SourceFileId> files;
  for (std::string_view name : {"A", "B", "C"}) {
    files.push_back(db.intern_source_file(SourceFilePath{fmt::format("/src/{}.pas", name)}));
    db.set_source_file_text(files.back(), fmt::format("unit {};", name));
  }
  in_query(db, 1, [&] {
    package = db.new_package(Package{"P", PackageSource{}});
    for (size_t i = 0; i < files.size(); ++i) {
      std::string name(1, char('A' + i));
      infos.push_back(db.intern_unit_info(
          UnitInfo{CompactText(name), UnitSource::from_file(MainSourceKind::Unit, files[i]),
                   package, false}));
    }
    for (size_t i = 0; i < files.size(); ++i) {
      SymId sym = make_sym(db, std::string(1, char('A' + i)), SymKind::simple(Tag::Unit));
      Unit rec;
      rec.sym = sym;
      rec.info = infos[i];
      // In `unit A;` the text takes positions 1 up to 8 and the one-character name is at 6, so
      // positions here are offsets plus one.
      rec.decl_locations.push_keyed(sym, 1, 8, 6, 1);
      units.push_back(db.new_unit(std::move(rec)));
      db.set_sym_ty(sym, db.new_ty(Ty{TyData{TyData::Unit{units.back()}}, sym, {}}));
      db.specify_unit_source_map(
          units.back(), std::make_shared<const SourceMap>(kestrine::SourceFile{files[i].as_u32()}));
      modules.push_back(db.new_unit_module(UnitModule{units.back()}));
    }
    // A uses C then B; B uses C.
    db.unit_data_for_update(units[0]).uses = {infos[2], infos[1]};
    db.unit_data_for_update(units[1]).uses = {infos[2]};
  });
  for (size_t i = 0; i < units.size(); ++i) {
    db.set_unit(infos[i], units[i]);
    db.set_unit_module(units[i], modules[i]);
  }
  PackageUnits own;
  own.emplace(CompactText("A"), infos[0]);
  db.set_package_units(package, std::move(own));
  ProjectId project = db.new_project(Project{"P", {}, {}, FrameworkType::None, {}});
  db.set_project_package(project, package);

  std::atomic<bool> stop = false;
  auto indexes = project_symbol_indexes(db, project, stop);
  ASSERT_TRUE(indexes.has_value());
  std::vector<std::string> order;
  for (const auto &index : *indexes) {
    ASSERT_EQ(index->items.size(), 1u);
    order.push_back(index->items[0].name.str());
  }
  // Only A belongs to the package. Its uses add C and then B in the order listed, and B's own use
  // of C adds nothing more.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "B"}));
  // With the flag set, the call that has just succeeded gives no value at all rather than a
  // partial list.
  stop = true;
  EXPECT_FALSE(project_symbol_indexes(db, project, stop).has_value());
}

} // namespace
} // namespace kestrine::db
