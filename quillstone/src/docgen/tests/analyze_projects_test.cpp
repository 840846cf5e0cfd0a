/*
 * Runs analyze_projects over the bundled sample, a small fixture project and a generated pair of
 * programs, and checks its totals, its event lines and the relations, comments and images it
 * records. Apart from the check of problem_text, the tests follow one path: a project is loaded or
 * built in memory, a Workspace takes it over, and a snapshot of that workspace goes to the
 * analysis. Recorder turns the events into text, so that progress lines and warnings can be
 * compared in exact order. Seen and analyse reduce a whole run to names and strings, which lets
 * runs with different thread counts be compared for equality.
 */
#include "quillstone/docgen/analyze_projects.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

namespace fs = std::filesystem;

// The lines the events of a run show, "Status: message" or "Warning: text".
struct Recorder {
  // In order of arrival. The callback writes here through the recorder's address, so the recorder
  // must stay in place until the run has ended.
  std::vector<std::string> lines;
  EventCallback callback() {
    return [this](DocgenEvent e) {
      ReportLine line = e.report_line();
      std::string message = line.message;
      // The closing line carries text from " in " on that is cut off here, so that the expected
      // line can be a fixed string. When " in " is absent, find gives npos and the whole message
      // stays.
      if (std::holds_alternative<DocgenEvent::Analyzed>(e.value))
        message = message.substr(0, message.find(" in "));
      // The label brings its own punctuation, "Analyzing" but "Warning:", so one space is enough
      // to join it to the message.
      lines.push_back(std::string(line.label()) + " " + message);
    };
  }
};

// The bundled sample; with `implementation` its implementation sections are shown too.
workspace::Workspace sample(bool implementation = false) {
  auto loaded = manifest::load_project(QUILLSTONE_SAMPLE_DIR "/Sample.qsproj");
  if (!loaded)
    ADD_FAILURE() << loaded.error().display_chain();
  // Must be set before the next statement, which moves the project into the workspace.
  loaded->project.show_implementation_section = implementation;
  auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!ws)
    ADD_FAILURE() << ws.error().display();
  return std::move(*ws);
}

// Line and column come in counted from zero and are shown plus one: 41, 21 becomes 42:22. The last
// case needs a sum wider than 32 bits, since 4294967295 + 1 must print as 4294967296 and not wrap
// to 0. Its path ends in a slash, so the file name shown is empty.
TEST(AnalyzeProjects, ProblemTextNamesTheFileAndCountsFromOne) {
  struct Case {
    std::string_view path;
    uint32_t line, column;
    std::string_view expected;
  } cases[] = {
      {"/w/Source/Acme.Geometry.Shapes.pas", 41, 21, "--> Acme.Geometry.Shapes.pas:42:22: m"},
      {"Loose.pas", 0, 0, "--> Loose.pas:1:1: m"},
      {"/w/dir/", 4294967295u, 0, "--> :4294967296:1: m"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(problem_text(c.path, c.line, c.column, "m"),
              "Bad XML documentation comment\n" + std::string(c.expected));
}

TEST(AnalyzeProjects, AnEmptyGroupStillAnnouncesAndSumsUp) {
  manifest::DocProject project;
  project.title = "Nothing";
  // The project exists only in memory: the test writes no None.qsproj, the path merely gives the
  // workspace a location.
  auto ws = workspace::Workspace::create(std::move(project),
                                         (fs::temp_directory_path() / "None.qsproj").string());
  ASSERT_TRUE(ws) << ws.error().display();
  Recorder events;
  auto snapshot = ws->analysis();
  auto result = analyze_projects(snapshot, *ws, false, events.callback(), nullptr);
  ASSERT_TRUE(result) << result.error().display();
  EXPECT_EQ(result->projects, 0u);
  EXPECT_EQ(result->units, 0u);
  EXPECT_EQ(result->problems, 0u);
  EXPECT_TRUE(result->options.resolve_crefs);
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"Analyzing 0 projects", "Analyzed 0 projects (0 units)"}));
}

TEST(AnalyzeProjects, AnInterruptBeforeTheFirstProjectCancels) {
  workspace::Workspace ws = sample();
  InterruptFlag interrupt;
  // Set before the run starts, so the opening line is still sent but no "Parsing" line follows it.
  interrupt.set();
  Recorder events;
  auto snapshot = ws.analysis();
  auto result = analyze_projects(snapshot, ws, true, events.callback(), &interrupt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), kCanceledMessage);
  EXPECT_EQ(events.lines, std::vector<std::string>{"Analyzing 2 projects"});
}

// Both texts are in the form Recorder gives them, label included. This one is an unresolved cref
// and disappears when those are allowed; the next is malformed XML and is reported either way.
const std::string kShapesProblem =
    "Warning: Bad XML documentation comment\n"
    "--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved 'TShapeRenderer.Paint'";
const std::string kPolygonsProblem = "Warning: Bad XML documentation comment\n"
                                     "--> Acme.Geometry.Polygons.pas:91:39: Mismatched end tag: "
                                     "expected </summary>, found </sumary>";

TEST(AnalyzeProjects, TheSampleInGroupAndListedOrder) {
  // Normalized because the expected "Parsing" lines below are compared with the event text
  // character by character.
  const std::string dir = fs::path(QUILLSTONE_SAMPLE_DIR).lexically_normal().string();
  struct Case {
    bool implementation;
    bool allow_cref_unresolved;
    std::vector<std::string> problems; // of each project
  } cases[] = {
      {false, false, {kShapesProblem, kPolygonsProblem}},
      {false, true, {kPolygonsProblem}},
      // The whole units: the sample documents nothing in its implementation sections.
      {true, false, {kShapesProblem, kPolygonsProblem}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "implementation " << c.implementation << ", allow " << c.allow_cref_unresolved);
    // A new workspace for each case, because the implementation switch is fixed when the workspace
    // is created.
    workspace::Workspace ws = sample(c.implementation);
    Recorder events;
    auto snapshot = ws.analysis();
    auto result =
        analyze_projects(snapshot, ws, c.allow_cref_unresolved, events.callback(), nullptr);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->projects, 2u);
    EXPECT_EQ(result->units, 12u);
    // Both projects report the same problems, so each one counts twice: two listed problems give
    // 4, the single one left when unresolved crefs are allowed gives 2.
    EXPECT_EQ(result->problems, 2 * c.problems.size());
    EXPECT_EQ(result->options.allow_cref_unresolved, c.allow_cref_unresolved);
    // The order is part of the check: the problems of a project come after its own "Parsing" line
    // and before the next project's.
    std::vector<std::string> expected = {"Analyzing 2 projects",
                                         "Parsing AcmeCore (" + dir + "/AcmeCore.dpk)"};
    expected.insert(expected.end(), c.problems.begin(), c.problems.end());
    expected.push_back("Parsing SampleApp (" + dir + "/SampleApp.dpr)");
    expected.insert(expected.end(), c.problems.begin(), c.problems.end());
    expected.push_back("Analyzed 2 projects (12 units)");
    EXPECT_EQ(events.lines, expected);
  }
}

// tests/fixtures/impl: one unit whose only broken comment is in its implementation section.
TEST(AnalyzeProjects, ImplementationSectionsAreCheckedWhenShown) {
  for (bool shown : {false, true}) {
    // A relative path: the test has to run from the directory that holds tests/fixtures.
    auto loaded = manifest::load_project("tests/fixtures/impl/Impl.qsproj");
    ASSERT_TRUE(loaded) << loaded.error().display_chain();
    loaded->project.show_implementation_section = shown;
    auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
    ASSERT_TRUE(ws) << ws.error().display();
    Recorder events;
    auto snapshot = ws->analysis();
    auto result = analyze_projects(snapshot, *ws, false, events.callback(), nullptr);
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->units, 1u);
    EXPECT_EQ(result->problems, shown ? 1u : 0u);
    if (shown) {
      // The four lines are the opening, one "Parsing" line, the warning and the sum. The size is
      // asserted first because index 2 is read next.
      ASSERT_EQ(events.lines.size(), 4u);
      EXPECT_EQ(events.lines[2],
                "Warning: Bad XML documentation comment\n--> Impl.pas:10:49: Mismatched end tag: "
                "expected </summary>, found </sumary>");
    }
  }
}

TEST(AnalyzeProjects, RecordsTheRelationsOfTheDocumentedTypes) {
  workspace::Workspace ws = sample();
  auto snapshot = ws.analysis();
  auto result = analyze_projects(
      snapshot, ws, false, [](DocgenEvent) {}, nullptr);
  ASSERT_TRUE(result) << result.error().display();
  kestrine::db::Database &db = snapshot.db();
  // Only the direct parent is put in front: a type appears as "Acme.Geometry.Shapes.TCircle"
  // because its parent is the unit, a method as "TShape.Area" without the unit. A symbol without a
  // parent gives its bare name.
  auto name = [&](kestrine::db::SymId sym) {
    const auto &data = db.sym_data(sym);
    std::string text = db.sym_name_data(data.name).str();
    return data.parent ? db.sym_name_data(db.sym_data(data.parent).name).str() + "." + text : text;
  };
  // Flattens the map to one string for each source and target; the set makes the order of
  // iteration irrelevant.
  auto pairs = [&](const kestrine::db::MemberMap &map) {
    std::set<std::string> out;
    for (const auto &[source, targets] : map.by_source())
      for (kestrine::db::SymId target : targets)
        out.insert(name(source) + " -> " + name(target));
    return out;
  };
  std::set<std::string> bases = pairs(result->base_types);
  // Each relation is looked up rather than the whole set compared, so further types in the sample
  // do not break the test.
  for (std::string_view relation :
       {"Acme.Geometry.Shapes.TCircle -> Acme.Geometry.Shapes.TShape",
        "Acme.Geometry.Shapes.TShape -> Acme.Geometry.Shapes.IShape",
        "Acme.Geometry.Shapes.TSquare -> Acme.Geometry.Shapes.TRectangle",
        "Acme.Geometry.Polygons.TPolygon -> Acme.Geometry.Shapes.TShape"})
    EXPECT_TRUE(bases.contains(std::string(relation))) << relation;
  std::set<std::string> impls = pairs(result->member_impls);
  EXPECT_TRUE(impls.contains("TShape.Area -> IShape.Area")) << impls.size();
}

// The flag set from the event callback, at a chosen event: the run stops at its next look,
// after the unit being checked has sent its problems.
TEST(AnalyzeProjects, AnInterruptWhileAnalysingStopsBeforeTheNextUnit) {
  workspace::Workspace ws = sample();
  struct Case {
    std::string_view trigger; // the first line that starts with it sets the flag
    // Two lines are the opening and "Parsing AcmeCore"; three add the first warning. The sample's
    // second problem would be a fourth line, so its absence shows that the run stopped before
    // reaching it.
    size_t lines;             // lines sent in all
  } cases[] = {
      {"Parsing AcmeCore", 2},
      {"Warning:", 3},
  };
  for (const auto &c : cases) {
    InterruptFlag interrupt;
    Recorder events;
    EventCallback record = events.callback();
    auto snapshot = ws.analysis();
    auto result = analyze_projects(
        snapshot, ws, false,
        [&](DocgenEvent e) {
          // Recorded first, so that lines.back() below is the text of this very event; `e` is
          // moved from here on.
          record(std::move(e));
          if (events.lines.back().starts_with(c.trigger))
            interrupt.set();
        },
        &interrupt);
    ASSERT_FALSE(result) << c.trigger;
    EXPECT_EQ(result.error().display(), kCanceledMessage);
    EXPECT_EQ(events.lines.size(), c.lines) << c.trigger;
    EXPECT_TRUE(events.lines.back().starts_with(c.trigger)) << events.lines.back();
  }
}

// What a run left, by names rather than ids (another run numbers its symbols otherwise).
struct Seen {
  std::vector<std::string> lines;
  std::map<std::string, std::string> docs; // symbol -> rendered comment
  // A vector, unlike the sets below, because the order in which images are taken decides which one
  // gets a numbered target.
  std::vector<std::string> images;         // "source -> target", in order
  std::set<std::string> bases, impls, excluded;
  uint64_t units = 0, problems = 0;
  // Compares every member, so a field added here becomes part of the thread comparison without
  // further code.
  friend bool operator==(const Seen &, const Seen &) = default;
};

// Loads the project and builds a workspace of its own on each call, so two compared runs never
// share one. The result holds strings and counts only and stays valid after the snapshot is gone.
Seen analyse(const fs::path &manifest, size_t jobs,
             TypeRelations relations = TypeRelations::Record) {
  auto loaded = manifest::load_project(manifest.string());
  if (!loaded)
    ADD_FAILURE() << loaded.error().display_chain();
  auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!ws)
    ADD_FAILURE() << ws.error().display();
  Recorder events;
  auto snapshot = ws->analysis();
  auto result = analyze_projects(snapshot, *ws, false, events.callback(), nullptr, jobs, relations);
  if (!result)
    ADD_FAILURE() << result.error().display();
  kestrine::db::Database &db = snapshot.db();
  auto name = [&](kestrine::db::SymId sym) {
    const auto &data = db.sym_data(sym);
    std::string text = db.sym_name_data(data.name).str();
    return data.parent ? db.sym_name_data(db.sym_data(data.parent).name).str() + "." + text : text;
  };
  auto pairs = [&](const kestrine::db::MemberMap &map) {
    std::set<std::string> out;
    for (const auto &[source, targets] : map.by_source())
      for (kestrine::db::SymId target : targets)
        out.insert(name(source) + " -> " + name(target));
    return out;
  };
  // Filled by position, so this list must follow the declaration order of Seen: bases and impls
  // have the same type, and swapping them would still compile. The empty braces are docs, images
  // and excluded, filled below.
  Seen seen{events.lines,
            {},
            {},
            pairs(result->base_types),
            pairs(result->member_impls),
            {},
            result->units,
            result->problems};
  // Keyed by name, so the order in which the options hold their symbols has no effect on the
  // comparison.
  for (const auto &[sym, entry] : result->options.docs)
    seen.docs[name(sym)] = entry.text;
  for (const auto &image : result->options.images)
    seen.images.push_back(image.source + " -> " + image.target);
  for (kestrine::db::SymId sym : result->options.excluded)
    seen.excluded.insert(name(sym));
  return seen;
}

// Units in two folders whose comments show images of one file name, exclude symbols and
// name each other's types, listed by two programs: the analysis on several threads gives
// what it gives on one, the images' targets made unique in the same order.
TEST(AnalyzeProjects, SeveralThreadsGiveWhatOneGives) {
  // The process id keeps test processes that run at the same time out of each other's folder; the
  // removal below clears what an earlier process with the same id left.
  fs::path dir = fs::temp_directory_path() / ("qs_analyze_jobs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  constexpr int kUnits = 24;
  std::string uses;
  // Unit i uses unit i / 2 and derives from its class, so U7 builds on U3 and U3 on U1. For i
  // above 0 the half is always smaller, which rules out circular uses; U0 has neither a uses
  // clause nor a base. Odd units go to folder A, even ones to B, so neighbours in the list show
  // different files called pic.png.
  for (int i = 0; i < kUnits; ++i) {
    std::string folder = i % 2 ? "A" : "B";
    fs::create_directories(dir / folder);
    std::ofstream(dir / folder / "pic.png") << "\x89PNG\r\n\x1a\n"; // an image is what a site takes
    std::string used = i ? "uses U" + std::to_string(i / 2) + ";\n" : "";
    std::string base = i ? "(TBase" + std::to_string(i / 2) + ")" : "";
    // Units 0, 5, 10, 15 and 20 carry the exclusion.
    std::string exclude = i % 5 == 0 ? "<exclude/>" : "";
    std::ofstream(dir / folder / ("U" + std::to_string(i) + ".pas"))
        << "unit U" << i << ";\ninterface\n"
        << used << "type\n"
        << "  /// <summary>Base " << i << " <img src=\"pic.png\"/> " << exclude << "</summary>\n"
        << "  TBase" << i << " = class" << base << "\n"
        << "    /// <summary>Sees <see cref=\"TBase" << i / 2 << "\"/>.</summary>\n"
        << "    procedure Run; virtual;\n  end;\nimplementation\nprocedure TBase" << i
        << ".Run;\nbegin\nend;\nend.\n";
    uses += (uses.empty() ? "" : ",\n") + std::string("  U") + std::to_string(i) + " in '" +
            folder + "\\U" + std::to_string(i) + ".pas'";
  }
  std::ofstream(dir / "One.dpr") << "program One;\nuses\n" << uses << ";\nbegin\nend.\n";
  std::ofstream(dir / "Two.dpr") << "program Two;\nuses\n" << uses << ";\nbegin\nend.\n";
  std::ifstream sample_in(QUILLSTONE_SAMPLE_DIR "/Sample.qsproj", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(sample_in)), std::istreambuf_iterator<char>());
  // The sample's project file serves as a template. `to` points at the closing tag, which is kept,
  // so the replacement brings only the opening one.
  size_t from = text.find("<Sources>"), to = text.find("</Sources>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  text.replace(from, to - from, "<Sources><Source>One.dpr</Source><Source>Two.dpr</Source>");
  std::ofstream(dir / "Jobs.qsproj", std::ios::binary) << text;

  // The run on one thread is the reference for all the comparisons below.
  Seen one = analyse(dir / "Jobs.qsproj", 1);
  // Both programs list the same 24 units and each listing counts, which gives 48 units and, with
  // one image in each unit, 48 image entries.
  EXPECT_EQ(one.units, 2u * kUnits);
  EXPECT_EQ(one.images.size(), 2u * kUnits);
  // The first image taken keeps its name, the other file of that name gets another.
  const std::string folder = dir.string();
  // U0 is listed first and 0 is even, so the file in B is taken first; U1 follows with the one in
  // A.
  EXPECT_EQ(one.images[0], folder + "/B/pic.png -> resources/pic.png");
  EXPECT_EQ(one.images[1], folder + "/A/pic.png -> resources/pic-2.png");
  // The new name must also reach the rendered comment, not just the image list, or the page would
  // show the other folder's picture.
  EXPECT_NE(one.docs["U1.TBase1"].find("resources/pic-2.png"), std::string::npos)
      << one.docs["U1.TBase1"];
  EXPECT_FALSE(one.excluded.empty());
  // 3 / 2 is 1 in integer division, hence TBase1 as the base of TBase3.
  EXPECT_TRUE(one.bases.contains("U3.TBase3 -> U1.TBase1")) << one.bases.size();
  // 24 units do not divide evenly by 7, so that run also covers uneven shares. The comparison
  // takes in the event lines, so warnings must arrive in the same order too.
  for (size_t jobs : {2, 4, 7})
    EXPECT_TRUE(analyse(dir / "Jobs.qsproj", jobs) == one) << jobs;
  // Skipping the type relations leaves them empty and changes nothing else.
  Seen without = one;
  without.bases.clear();
  without.impls.clear();
  for (size_t jobs : {1, 4})
    EXPECT_TRUE(analyse(dir / "Jobs.qsproj", jobs, TypeRelations::Skip) == without) << jobs;
  fs::remove_all(dir);
}

} // namespace
} // namespace quillstone::docgen
