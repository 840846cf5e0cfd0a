/*
 * Tests the options object that carries rendering switches together with rendered comments by
 * symbol. The entries are put in by hand, so the lookups run without parsing a comment.
 * summary_html() cuts the summary out of an entry, and inherited_doc() finds an entry for a symbol
 * through overridden members or through the implemented members it is given.
 */
#include "kestrine/analysis/doc_render_options.h"

#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "test_db.h"

namespace kestrine::analysis {
namespace {

using db::testing::in_query;
using db::testing::make_sym;
using db::testing::make_unit;
using types::SymKind;
using Tag = SymKind::Tag;

RenderedDocEntry entry(std::string text) { return RenderedDocEntry{false, 0, 0, std::move(text)}; }

TEST(DocRenderOptions, BuilderAndSummary) {
  DocRenderOptions options =
      DocRenderOptions().with_cref_resolution().with_allow_cref_unresolved(true);
  EXPECT_TRUE(options.resolve_crefs);
  EXPECT_TRUE(options.allow_cref_unresolved);
  EXPECT_FALSE(DocRenderOptions().resolve_crefs);
  types::SymId a = types::SymId::from_index(1), b = types::SymId::from_index(2);
  // The summary's range is half-open over the text: 3 characters of opening tag, then 20 for the
  // summary element, so 3 to 23.
  options.docs[a] = RenderedDocEntry{true, 3, 23, "<a><summary>S</summary></a>"};
  options.docs[b] = entry("<remarks/>");
  EXPECT_EQ(options.summary_html(a), "<summary>S</summary>");
  EXPECT_EQ(options.summary_html(b), std::nullopt);
  EXPECT_EQ(options.summary_html(types::SymId::from_index(3)), std::nullopt);
}

// TBase.Value <- TMiddle.Value (override) <- TTop.Value (override): a class property chain.
TEST(DocRenderOptions, InheritedDocFollowsOverridesThenImplementedMembers) {
  db::Database db;
  in_query(db, 1, [&] {
    db::testing::UnitFixture u = make_unit(db, "U");
    // The type's symbol comes first because Value needs it as parent. The object definition then
    // takes Value and the base, and set_sym_ty() links the symbol back to the finished type.
    auto class_type = [&](std::string_view name, types::TyId base, types::SymId &value,
                          types::SymFlags flags) {
      types::SymId type = make_sym(db, name, SymKind::simple(Tag::Type), u.sym);
      value = db::new_sym(db, "Value", SymKind::property(false), types::Visibility::Public, flags,
                          {}, type);
      types::ObjectDef def;
      def.base = base;
      def.members.insert_replace("Value", 0, value);
      types::TyId ty = db.new_ty(types::Ty{
          types::TyData{types::TyData::Object{{}, db.new_object_def(std::move(def))}}, type, {}});
      db.set_sym_ty(type, ty);
      return ty;
    };
    types::SymId base_value, middle_value, top_value;
    types::TyId base = class_type("TBase", {}, base_value, 0);
    types::TyId middle = class_type("TMiddle", base, middle_value, types::kSymOverride);
    class_type("TTop", middle, top_value, types::kSymOverride);

    DocRenderOptions options;
    options.docs[base_value] = entry("base");
    ImplementedMap none;
    ASSERT_NE(options.inherited_doc(db, top_value, none), nullptr);
    // TMiddle.Value has no entry yet, so the search goes past it to the base. Once it has one, the
    // nearer text wins.
    EXPECT_EQ(options.inherited_doc(db, top_value, none)->text, "base");
    options.docs[middle_value] = entry("middle");
    EXPECT_EQ(options.inherited_doc(db, top_value, none)->text, "middle");
    // A symbol's own entry is not an inherited one, so the root of the chain gives null although
    // it has text.
    EXPECT_EQ(options.inherited_doc(db, base_value, none), nullptr);

    // A member that overrides nothing takes the first implemented member with a rendering.
    types::SymId impl = make_sym(db, "Run", SymKind::method(types::MethodKind::Procedure), u.sym);
    types::SymId i1 = make_sym(db, "I1", SymKind::method(types::MethodKind::Procedure), u.sym);
    types::SymId i2 = make_sym(db, "I2", SymKind::method(types::MethodKind::Procedure), u.sym);
    options.docs[i2] = entry("from I2");
    // I1 comes first in the list but has no rendering, so I2 supplies the text.
    ImplementedMap implemented{{impl, {i1, i2}}};
    ASSERT_NE(options.inherited_doc(db, impl, implemented), nullptr);
    EXPECT_EQ(options.inherited_doc(db, impl, implemented)->text, "from I2");
    // I1 appears in the map as a value and not as a key, so nothing is found for it.
    EXPECT_EQ(options.inherited_doc(db, i1, implemented), nullptr);
  });
}

} // namespace
} // namespace kestrine::analysis
