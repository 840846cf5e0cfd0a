// The topic document from metadata records: titles, the api element, member groups and
// their order, member notes and generic type references.
#include "quillstone/render/html/topic_xml.h"

#include <gtest/gtest.h>

namespace {

namespace analysis = kestrine::analysis;
using namespace quillstone::render::html;

// Checks the topic writer on metadata records filled in by hand, so no project has to be analysed.
// Small helpers build a type and its members with just enough fields set, a test then changes the
// fields it is about, and the record is written through a fresh XML writer. The result is compared
// as a whole document, as fragments, or as the list of member names in output order. The option
// word defaults to everything on; a test clears a bit to show what depends on it.
constexpr uint8_t kClass = 5;
constexpr uint8_t kEnumeration = 12;
constexpr uint8_t kEnumMember = 19;
constexpr uint8_t kMethod = 25;
constexpr uint8_t kProperty = 28;
constexpr uint8_t kConstructor = 21;
constexpr uint16_t kAll = analysis::metadata_bits::kAll;

analysis::MemberMetadata member(std::string name, uint8_t kind, std::string id) {
  analysis::MemberMetadata m;
  m.item.name = std::move(name);
  m.item.kind = kind;
  m.item.documentation_id = std::move(id);
  // Reads m.item.name because the parameter has already been moved from. The prefix is fixed, so
  // "Area" becomes "U.T.Area", while the id is stored just as the caller gives it.
  m.item.full_name = "U.T." + m.item.name;
  return m;
}

// Only the kind varies; title and declaration keep saying "class" even for an enumeration. The
// unit reference supplies both moduleName and container in the output.
analysis::SymbolMetadata type_metadata(uint8_t kind) {
  analysis::SymbolMetadata m;
  m.title = "T Class";
  m.item.name = "T";
  m.item.full_name = "U.T";
  m.item.documentation_id = "T:U.T";
  m.item.kind = kind;
  m.item.declaration = "type T = class";
  m.unit = analysis::MetadataRef{"N:U", "U"};
  return m;
}

std::string body(const analysis::SymbolMetadata &m, uint16_t options = kAll) {
  XmlWriter w;
  write_topic_body(w, m, options);
  return w.finish();
}

// The "name" attributes of the members, in document order.
std::vector<std::string> member_names(const std::string &xml) {
  std::vector<std::string> names;
  for (size_t at = xml.find("<member name=\""); at != std::string::npos;
       at = xml.find("<member name=\"", at + 1)) {
    // 14 is the length of the searched text <member name=" including its quote. The name ends at
    // the next quote, since quotes inside attribute values are escaped. Names are returned in
    // escaped form.
    size_t start = at + 14;
    names.push_back(xml.substr(start, xml.find('"', start) - start));
  }
  return names;
}

TEST(TopicXml, TitleMarkup) {
  struct Case {
    const char *title;
    const char *expected;
  };
  // A break goes before a dot and between a lower-case and an upper-case letter: "TStringList"
  // breaks only between g and L, and "TLIST" nowhere. Case is judged by character, not by byte, as
  // the two-byte é and É show. Both kinds of quote are escaped here, unlike in the XML writer's
  // text.
  const Case cases[] = {
      {"Classes.TStringList", "Classes<wbr />.TString<wbr />List"},
      {"TLIST", "TLIST"},
      {"a<b>&'\"", "a&lt;b&gt;&amp;&apos;&quot;"},
      {"TList<T> Class", "TList&lt;T&gt; Class"},
      {"\xC3\xA9\xC3\x89", "\xC3\xA9<wbr />\xC3\x89"}, // é then É
      {"aB.cD", "a<wbr />B<wbr />.c<wbr />D"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(title_markup(c.title), c.expected) << c.title;
}

TEST(TopicXml, VisibilityNames) {
  const char *expected[] = {"private", "private",   "protected", "protected",
                            "public",  "published", "published"};
  // The value is cast to int in the message because a uint8_t would be printed as a character.
  for (uint8_t v = 0; v < 7; ++v)
    EXPECT_EQ(visibility_name(v), expected[v]) << int(v);
}

TEST(TopicXml, WholeDocumentOfAClass) {
  analysis::SymbolMetadata m = type_metadata(kClass);
  m.item.documentation = "<summary>S</summary>";
  analysis::MemberMetadata area = member("Area", kMethod, "M:U.T.Area");
  // The bits add up to 81. Overloaded and deprecated become words in front of the summary, in that
  // order, whereas static becomes an attribute of the member.
  area.item.tags = (1u << 4) | (1u << 0) | (1u << 6); // overloaded, deprecated, static
  area.item.visibility = 3;
  // The record's summary brings its own outer tags. The notes have to land inside them and the
  // inner markup has to survive, so the expected text has one summary element, not two nested
  // ones.
  area.summary = "<summary>Gives <b>it</b>.</summary>";
  m.members.push_back(area);
  // The comparison covers white space too: four spaces per level, so summary at level 5 stands
  // after 20, and an empty line between sibling elements.
  EXPECT_EQ(body(m), R"(<topic>
    <title>T Class</title>

    <moduleName>U</moduleName>

    <container>
        <id>N:U</id>

        <name>U</name>

        <kind>Unit</kind>
    </container>

    <api name="T" fullName="U.T" id="T:U.T" type="Class">
        <prototype>type T = class</prototype>
    </api>

    <groups>
        <group name="Methods">
            <member name="Area" type="method" id="M:U.T.Area" title="U.T.Area" visibility="protected" inherited="false" static="true">
                <doc>
                    <summary>Overloaded. <b>Deprecated</b>. Gives <b>it</b>.</summary>
                </doc>
            </member>
        </group>
    </groups>

    <doc><summary>S</summary></doc>
</topic>
)");
}

TEST(TopicXml, InheritanceOnlyWithItsOption) {
  analysis::SymbolMetadata m = type_metadata(kClass);
  EXPECT_EQ(body(m).find("<ancestor"), std::string::npos);
  // The record lists the nearest ancestor first, the reverse of the nesting in the output: TBase
  // is entry 0 but is written inside TObject.
  m.relations.ancestors = {{"T:U.TBase", "TBase", "U.TBase"}, {"!TObject", "TObject", "TObject"}};
  m.relations.derived_types = {{"T:U.TSub", "TSub", "U.TSub"}};
  // Given in reverse on purpose: "U.A.Run<T>" sorts before "V.Z.Run", so the second entry must be
  // written first.
  m.relations.implemented_by = {{"M:V.Z.Run", "Run", "V.Z.Run"},
                                {"M:U.A.Run", "Run<T>", "U.A.Run<T>"}};
  std::string with = body(m);
  // Outermost ancestor first, the next one inside it.
  EXPECT_NE(with.find(R"(<ancestor name="TObject" id="!TObject">
            <ancestor name="U.TBase" id="T:U.TBase">)"),
            std::string::npos)
      << with;
  EXPECT_NE(with.find(R"(<derivedType name="U.TSub" id="T:U.TSub">)"), std::string::npos);
  // Implementing members by qualified name, named without their container.
  EXPECT_LT(with.find(R"(<implementedBy name="Run&lt;T&gt;" id="M:U.A.Run">)"),
            with.find(R"(<implementedBy name="Run" id="M:V.Z.Run">)"));
  // The record still holds its ancestors, so their absence comes from the cleared bit alone.
  EXPECT_EQ(body(m, kAll & ~analysis::metadata_bits::kRelations).find("<ancestor"),
            std::string::npos);
}

TEST(TopicXml, MemberOrder) {
  analysis::SymbolMetadata cls = type_metadata(kClass);
  // The method kind (25) is lower than the property kind (28), yet Beta precedes the methods, so
  // groups do not follow the numeric kind. Within Methods, "Zeta" precedes "alpha" because the
  // byte of Z (0x5A) is below that of a (0x61).
  cls.members = {member("alpha", kMethod, "M:a"), member("Zeta", kMethod, "M:z"),
                 member("Beta", kProperty, "P:b"), member("Create", kConstructor, "M:c")};
  // Groups by kind order (Constructors, Properties, Methods), names byte by byte.
  EXPECT_EQ(member_names(body(cls)), (std::vector<std::string>{"Create", "Beta", "Zeta", "alpha"}));

  analysis::SymbolMetadata e = type_metadata(kEnumeration);
  // Enumeration members keep the order of the record; sorting would have put csA first.
  e.members = {member("csZ", kEnumMember, "F:z"), member("csA", kEnumMember, "F:a")};
  EXPECT_EQ(member_names(body(e)), (std::vector<std::string>{"csZ", "csA"}));

  // Without members the groups element is still written, with both tags and nothing between them.
  analysis::SymbolMetadata empty = type_metadata(kClass);
  EXPECT_NE(body(empty).find("<groups></groups>"), std::string::npos);
}

TEST(TopicXml, MemberNotes) {
  analysis::SymbolMetadata m = type_metadata(kClass);
  // Carries both links, to show that the inherited note takes precedence and the override is left
  // out.
  analysis::MemberMetadata both = member("Draw", kMethod, "M:U.T.Draw");
  both.inherited_from = analysis::MetadataLink{"T:U.TBase", "TBase", "U.TBase"};
  both.overrides = analysis::MetadataLink{"M:U.TRoot.Draw", "Draw", "U.TRoot.Draw"};
  analysis::MemberMetadata over = member("Free", kMethod, "M:U.T.Free");
  // The leading "!" marks a target without a page to refer to, so the note names it as plain text
  // rather than in a see element.
  over.overrides = analysis::MetadataLink{"!TObject.Free", "TObject.Free", "TObject.Free"};
  m.members = {both, over};
  std::string xml = body(m);
  // Neither member has a summary of its own, yet one is written to hold the note. The see element
  // sits at level 6 (topic, groups, group, member, doc, summary above it), hence its 24 spaces.
  EXPECT_NE(xml.find(R"(<summary> (Inherited from 
                        <see cref="T:U.TBase">U.TBase</see>
)</summary>)"),
            std::string::npos)
      << xml;
  // A linked override note would contain this text. Draw has such a link, so finding it would mean
  // both notes were written.
  EXPECT_EQ(xml.find("(Overrides \n                        <see"), std::string::npos);
  EXPECT_NE(xml.find("<summary> (Overrides TObject.Free)</summary>"), std::string::npos) << xml;
}

TEST(TopicXml, TypeReferences) {
  // The name carries the declared parameters "<K,V>". Only the part before "<" is shown, followed
  // by the actual arguments: string and TFoo.
  analysis::MetadataTypeRef generic{{"T:S.TDictionary{K,V}", "TDictionary<K,V>", ""}, {}};
  generic.type_args.push_back({analysis::MetadataType::Text{"string"}});
  generic.type_args.push_back({analysis::MetadataTypeRef{{"T:U.TFoo", "TFoo", ""}, {}}});
  XmlWriter w;
  // The enclosing element puts the references at level 1, which gives them their four spaces;
  // finish() closes it.
  w.start_element("type");
  write_type_ref(w, generic);
  EXPECT_EQ(w.finish(), R"(<type>
    <see cref="T:S.TDictionary{K,V}">TDictionary</see>
&lt;string,
    <see cref="T:U.TFoo">TFoo</see>
&gt;</type>
)");

  // An unresolved generic shows its name as text, then its arguments.
  XmlWriter unresolved;
  // No element is opened here, so the result is bare text without a closing line feed.
  write_type_ref(unresolved,
                 {{"!TArray", "TArray", "TArray"}, {{analysis::MetadataType::Text{"T"}}}});
  EXPECT_EQ(unresolved.finish(), "TArray&lt;T&gt;");
}

} // namespace
