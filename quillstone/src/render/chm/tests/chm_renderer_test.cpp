// Whole CHM renders with fake compilers (scripts under tests/fake): what reaches the
// reporter, how exit codes, an interrupt and missing compilers end the render, a dry
// run; then our compiler for Linux (tools/hhc) around fake and real chmcmd.
#include "quillstone/render/chm/chm_renderer.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "kestrine/platform/memory_registry.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/render/chm/help_compiler.h"

namespace quillstone::render::chm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using docgen::DocgenEvent;
using kestrine::platform::MemoryRegistry;
using kestrine::platform::RegRoot;

// A file that cannot be opened reads as an empty string, which alive() relies on for a process
// that is gone.
std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The state letter follows the program name, which stands in parentheses and may hold some itself,
// so the last ")" is searched for. A zombie counts as ended: it has stopped running and only waits
// for its parent.
bool alive(pid_t pid) {
  std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

docgen::TocNode node(std::string title, std::optional<std::string> url,
                     std::vector<docgen::TocNode> children = {}) {
  docgen::TocNode n;
  n.title = std::move(title);
  // The title doubles as the id, so nodes of one tree need different titles.
  n.id = n.title;
  n.url = std::move(url);
  n.children = std::move(children);
  return n;
}

// What the reporter saw: each event's line, "<word>|<message>".
class Journal {
public:
  // The callback keeps a pointer to this journal, which therefore has to outlive the render. The
  // lock lets events come from more than one thread.
  docgen::EventCallback callback() {
    return [this](DocgenEvent e) {
      std::lock_guard lock(mutex_);
      if (auto *chm = std::get_if<DocgenEvent::CreatedChm>(&e.value))
        created_ = *chm;
      auto line = e.report_line();
      // A plain message of the compiler has an empty word, so its line starts with "|"; messages()
      // picks the lines out by that.
      lines_.push_back(line.word + "|" + line.message);
      if (on_event_)
        on_event_(e);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    // lines() hands back a copy made under the lock, so the loop runs without holding it.
    for (const std::string &l : lines())
      if (l.starts_with("|"))
        out.push_back(l.substr(1));
    return out;
  }
  std::optional<DocgenEvent::CreatedChm> created() const {
    std::lock_guard lock(mutex_);
    return created_;
  }
  // Called after the event is recorded and with the lock still held: a hook that asks the journal
  // for its lines would block forever. Set it before the render starts.
  std::function<void(const DocgenEvent &)> on_event_;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::optional<DocgenEvent::CreatedChm> created_;
};

class ChmRender : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("qs_chm_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "pages/api");
    fs::create_directories(dir_ / "bin");
    std::ofstream(dir_ / "pages/index.html")
        << "<html><body><a href=\"api/A.html\">A</a></body></html>";
    std::ofstream(dir_ / "pages/api/A.html") << "<html><body>A &amp; B</body></html>";
    std::ofstream(dir_ / "pages/site.css") << "body { margin: 0 }";
    // The fakes are copied so that a test can add compilers of its own beside them, and are made
    // executable whatever mode the sources have.
    for (const auto &entry : fs::directory_iterator(QS_CHM_FAKES_DIR)) {
      fs::copy_file(entry.path(), dir_ / "bin" / entry.path().filename());
      fs::permissions(dir_ / "bin" / entry.path().filename(), fs::perms::owner_all);
    }
    toc_.title = "Table of Contents";
    // The title holds "&", "<" and ">" on purpose, to show where the output is escaped and where
    // it is not.
    toc_.nodes = {node("R&D <Guide>", "index.html", {node("A", "api/A.html")})};
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string fake(const std::string &name) const { return (dir_ / "bin" / name).string(); }
  std::string pages() const { return (dir_ / "pages").string(); }
  std::string chm_file() const { return (dir_ / "out/Chm/Help.chm").string(); }

  // One render of `chm_file()` over the pages (the site wrote `files_`) with the
  // compiler variable `tool`.
  kestrine::Result<docgen::ChmStat> render(std::optional<std::string> tool, bool dry_run = false,
                                           std::string installation_root = "",
                                           const kestrine::platform::Registry *registry = nullptr) {
    docgen::DiskFs disk(pages());
    docgen::DryRunFs dry(pages());
    // The cast gives both branches the same base type, so the reference binds to one of the two
    // objects above without a copy.
    const docgen::OutputFs &fs = dry_run ? static_cast<const docgen::OutputFs &>(dry) : disk;
    docgen::EventCallback events = journal_.callback();
    // An empty registry is the default, so that a render finds a registered compiler only when the
    // test supplies one.
    MemoryRegistry empty;
    ChmInput input{
        .toc = toc_,
        .title = title_,
        .fs = fs,
        .events = events,
        .interrupt = &interrupt_,
        .dry_run = dry_run,
        .installation_root = installation_root,
        .hhc_tool = std::move(tool),
        .registry = registry ? registry : &empty,
    };
    // Each call makes a new renderer, while the journal and the interrupt flag belong to the test:
    // lines of several renders add up, and a set flag stays set.
    ChmRenderer renderer(chm_file(), pages());
    return renderer.render(files_, input);
  }

  fs::path dir_;
  // What the site is said to have written. It is separate from what lies in the page folder, so
  // tests can make the two differ.
  std::vector<std::string> files_ = {"api/A.html", "index.html", "site.css"};
  docgen::Toc toc_;
  std::string title_ = "R&D <Guide>";
  docgen::InterruptFlag interrupt_;
  Journal journal_;
};

TEST_F(ChmRender, CrLfLinesReachTheReporterWithoutTheirCr) {
  auto stat = render(fake("crlf_lines"));
  ASSERT_TRUE(stat) << stat.error().display_chain();
  std::string hhp = pages() + "/Help.hhp", hhc = pages() + "/Help.hhc";
  std::vector<std::string> lines = journal_.lines();
  // Three lines before the compiler runs, its four messages, and the closing line with the result.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Compiling|CHM documentation");
  EXPECT_EQ(lines[1], "Created|CHM project file " + hhp);
  EXPECT_EQ(lines[2], "Created|CHM contents file " + hhc);
  // The blank line in the middle is passed on as an empty message rather than dropped.
  EXPECT_EQ(journal_.messages(), (std::vector<std::string>{"Microsoft HTML Help Compiler 4.74.8702",
                                                           "", "Compiling " + chm_file(),
                                                           "Compile time: 0 minutes, 1 second"}));
  uint64_t size = fs::file_size(chm_file());
  EXPECT_EQ(stat->output_file_path, chm_file());
  EXPECT_EQ(stat->output_file_size, size);
  EXPECT_GT(size, 0u);
  // Only the start is compared, since the time taken differs from run to run.
  EXPECT_TRUE(
      lines[7].starts_with("Created|" + chm_file() + " (" + std::to_string(size) + " B) in "))
      << lines[7];
  auto created = journal_.created();
  ASSERT_TRUE(created);
  EXPECT_EQ(created->compiler, fake("crlf_lines"));
  EXPECT_EQ(created->help_project, hhp);
  // The compiler got the project file's full path.
  EXPECT_EQ(read_file(chm_file()), "ITSF fake help file of " + hhp + "\n");

  // The project file: no HTML escaping; the contents file: escaped.
  std::string project = read_file(hhp);
  // The line breaks on both sides make sure a whole line is matched, not a part of a longer one.
  EXPECT_NE(project.find("\r\nTitle=R&D <Guide>\r\n"), std::string::npos);
  EXPECT_NE(project.find("\r\nCompiled File=" + chm_file() + "\r\n"), std::string::npos);
  EXPECT_NE(project.find("\r\nContents File=Help.hhc\r\n"), std::string::npos);
  EXPECT_NE(project.find("\r\nDefault Topic=index.html\r\n"), std::string::npos);
  // The files the site wrote, as they were given.
  EXPECT_NE(
      project.find("\r\n[Files]\r\napi/A.html\r\nindex.html\r\nsite.css\r\n\r\n[INFOTYPES]\r\n"),
      std::string::npos);
  EXPECT_NE(read_file(hhc).find("<param name=\"Name\" value=\"R&amp;D &lt;Guide&gt;\">"),
            std::string::npos);
  // Nothing else was left in the page folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(pages()))
    ++entries;
  EXPECT_EQ(entries, 5u); // index.html, api, site.css, Help.hhp, Help.hhc
}

TEST_F(ChmRender, ALastLineWithoutLineEndIsPassedOn) {
  // The reader must hand over what is left when the output ends, not only the text before a line
  // break.
  ASSERT_TRUE(render(fake("last_line_open")));
  EXPECT_EQ(journal_.messages(), (std::vector<std::string>{"first", "last without a line end"}));
}

TEST_F(ChmRender, ALineThatIsNotUtf8HidesNothing) {
  auto stat = render(fake("not_utf8"));
  ASSERT_TRUE(stat) << stat.error().display_chain();
  // Invalid bytes show up as U+FFFD, while the valid two-byte character in the last line stays as
  // it is. A line of invalid bytes alone is still reported.
  EXPECT_EQ(journal_.messages(),
            (std::vector<std::string>{"before", "Compiling Caf\xEF\xBF\xBD.html",
                                      "\xEF\xBF\xBD\xEF\xBF\xBD", "after \xC3\xA9"}));
}

TEST_F(ChmRender, ExitCodeZeroIsAFailure) {
  ::setenv("FAKE_EXIT_CODE", "0", 1);
  // The HTML Help compiler turns the usual rule round: 0 means failure. The fake takes its exit
  // code from the environment, so one script serves both halves of the test; 255 shows that other
  // codes than 0 can fail too.
  auto zero = render(fake("exit_code"));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().display(),
            "HHC5003: Error: Compilation failed. (hhc.exe exited with code 0)");
  EXPECT_EQ(journal_.messages(), std::vector<std::string>{"HHC5003: Error: Compilation failed."});
  ::setenv("FAKE_EXIT_CODE", "255", 1);
  auto other = render(fake("exit_code"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().display(),
            "HHC5003: Error: Compilation failed. (hhc.exe exited with code 255)");
  ::unsetenv("FAKE_EXIT_CODE");
  // Neither failure may leave an output file behind.
  EXPECT_FALSE(fs::exists(chm_file()));
}

// The compiler's own words name the failure: the last line that speaks of one, else its
// last line, else the exit code alone.
TEST_F(ChmRender, AFailedCompileIsToldInTheCompilersWords) {
  // The outputs cover, in order: nothing at all, blank lines after the last words, a failure line
  // followed by the exit note of chmcmd, a line of blanks at the end, and a last line without a
  // line break that says nothing of the failure.
  struct Case {
    std::string output; // printf format of the fake's standard output
    std::string error;
  } cases[] = {
      {"", "hhc.exe exited with code 0"},
      {"Compiling\\n\\n", "Compiling (hhc.exe exited with code 0)"},
      {"EStreamError: Stream write error\\nchmcmd ended with exit status 1\\n",
       "EStreamError: Stream write error (hhc.exe exited with code 0)"},
      {"chmcmd not found: install it\\n   \\n",
       "chmcmd not found: install it (hhc.exe exited with code 0)"},
      {"Cannot open the project file\\nbye",
       "Cannot open the project file (hhc.exe exited with code 0)"},
  };
  for (const Case &c : cases) {
    fs::path script = dir_ / "bin/says";
    // The text goes through printf inside single quotes, so "\\n" here becomes a line break only
    // when the script runs. A case must therefore not hold a single quote or a percent sign. The
    // temporary stream closes at the end of the statement, before the script is run.
    std::ofstream(script) << "#!/bin/bash\nprintf '" << c.output << "'\nexit 0\n";
    fs::permissions(script, fs::perms::owner_all);
    auto stat = render(script.string());
    ASSERT_FALSE(stat) << c.output;
    EXPECT_EQ(stat.error().display(), c.error) << c.output;
    // The exit code is part of the message itself, so no separate cause hangs below it.
    EXPECT_EQ(stat.error().cause(), nullptr);
  }
}

TEST_F(ChmRender, AnOutputThatIsNoChmFileIsNeverReplaced) {
  // A folder, a source file, an empty file, and a file that starts with the right signature but is
  // refused because the build reads it.
  struct Case {
    std::string name;
    bool folder;
    std::string bytes; // of the file
    bool input;        // named among the build's inputs
    std::string why;
  } cases[] = {
      {"Help.chm", true, "", false, "it is a folder"},
      {"App.dpr", false, "program App;\nbegin\nend.\n", false, "it is not a CHM file"},
      {"Empty.chm", false, "", false, "it is not a CHM file"},
      {"Odd.chm", false, "ITSF but listed", true, "it is an input of the build"},
  };
  // The fake compiler is given this path to mark that it ran; the file's absence proves that the
  // refusal came first.
  fs::path mark = dir_ / "ran";
  ::setenv("FAKE_MARK", mark.c_str(), 1);
  for (const Case &c : cases) {
    fs::path out = dir_ / "out/Chm" / c.name;
    fs::create_directories(out.parent_path());
    if (c.folder)
      fs::create_directories(out);
    else
      std::ofstream(out, std::ios::binary) << c.bytes;
    std::vector<std::string> inputs = {(dir_ / "pages/index.html").string()};
    // The extra "." spells the same path differently, so comparing the two as plain text would
    // miss the match.
    if (c.input)
      inputs.push_back((dir_ / "out/./Chm" / c.name).string());
    ChmRenderer renderer(out.string(), pages());
    std::string expected = "Refusing to write the CHM file over " + out.string() + ": " + c.why;
    // The check before the build and the render itself have to refuse with the same words.
    auto checked = renderer.check_output(inputs);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().display(), expected);
    // The case of a build input is left out here, because render() is not given the list of
    // inputs.
    if (!c.input) {
      // Also when the file appeared after the build began: the render refuses before the compiler
      // runs.
      docgen::DiskFs disk(pages());
      docgen::EventCallback events = journal_.callback();
      MemoryRegistry empty;
      ChmInput input{.toc = toc_,
                     .title = title_,
                     .fs = disk,
                     .events = events,
                     .hhc_tool = fake("marks_a_run"),
                     .registry = &empty};
      // No files are passed: the refusal depends on the output path alone.
      auto stat = renderer.render(std::vector<std::string>{}, input);
      ASSERT_FALSE(stat) << c.name;
      EXPECT_EQ(stat.error().display(), expected);
      EXPECT_FALSE(fs::exists(mark)) << c.name;
    }
    // What was there before must be untouched, be it the folder or the exact bytes of the file.
    EXPECT_EQ(c.folder ? fs::is_directory(out) : read_file(out) == c.bytes, true) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1)
        << c.name;
    // Clears the folder for the next case, whose count of entries expects only its own. The parent
    // folder stays, and the write to chm_file() below needs it.
    fs::remove_all(out);
  }
  ::unsetenv("FAKE_MARK");
  // Neither a missing file nor an earlier CHM file is refused.
  EXPECT_TRUE(ChmRenderer(chm_file(), pages()).check_output({}));
  // The signature at the start is enough here for the file to count as an earlier CHM file that
  // may be replaced.
  std::ofstream(chm_file(), std::ios::binary) << "ITSF\x03";
  EXPECT_TRUE(ChmRenderer(chm_file(), pages()).check_output({}));
}

TEST_F(ChmRender, AFailedCompileKeepsTheEarlierChmFile) {
  const std::string earlier = "ITSF\x03 the earlier help file";
  // Three ways to fail: by exit code, by reporting success with a file that lacks the signature,
  // and by stopping with a partial file already written.
  struct Case {
    std::string compiler;
    std::string error;
  } cases[] = {
      {"exit_code", "HHC5003: Error: Compilation failed. (hhc.exe exited with code 0)"},
      {"writes_no_help_file", "hhc.exe wrote no CHM file: " + chm_file() +
                                  " (8 B) does not start with the HTML Help signature"},
      {"chmcmd_crashes",
       "Writing CHM " + chm_file() + " (hhc.exe exited with code 217)"}, // leaves "partial"
  };
  // Run with and without an earlier file: the one must survive byte for byte, the other must not
  // come into being.
  for (bool had_one : {true, false}) {
    for (const Case &c : cases) {
      // The cases share one output folder, so each starts from a clean one.
      fs::remove_all(dir_ / "out");
      if (had_one) {
        fs::create_directories(dir_ / "out/Chm");
        std::ofstream(chm_file(), std::ios::binary) << earlier;
      }
      auto stat = render(fake(c.compiler));
      ASSERT_FALSE(stat) << c.compiler;
      EXPECT_EQ(stat.error().display(), c.error);
      if (had_one)
        EXPECT_EQ(read_file(chm_file()), earlier) << c.compiler;
      else
        EXPECT_FALSE(fs::exists(chm_file())) << c.compiler;
      // Without an earlier file the folder is still expected, made by the render: the iterator
      // would throw if it were missing. It has to be empty, so a temporary file would show up in
      // the count.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out/Chm"), fs::directory_iterator()),
                had_one ? 1 : 0)
          << "nothing else is left beside it after " << c.compiler;
    }
  }
  // A good compile replaces it and leaves nothing beside it.
  std::ofstream(chm_file(), std::ios::binary) << earlier;
  ASSERT_TRUE(render(fake("crlf_lines")));
  // The text of the fake shows that the new file took the place of the old one, which starts with
  // the same four letters.
  EXPECT_TRUE(read_file(chm_file()).starts_with("ITSF fake help file"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out/Chm"), fs::directory_iterator()), 1);
}

TEST_F(ChmRender, AnInterruptEndsTheCompilerAndWhatItStarted) {
  // The fake is told to write the process id of the helper it starts here, so the test can follow
  // a process that is not its own child.
  fs::path pid_file = dir_ / "helper.pid";
  ::setenv("FAKE_PID_FILE", pid_file.c_str(), 1);
  // Interrupts at the compiler's first message, when it is known to be running. The hook runs
  // inside the event callback, so the render notices the flag only afterwards.
  journal_.on_event_ = [this](const DocgenEvent &e) {
    if (std::holds_alternative<DocgenEvent::Message>(e.value))
      interrupt_.set();
  };
  auto start = std::chrono::steady_clock::now();
  auto stat = render(fake("slow"));
  auto took = std::chrono::steady_clock::now() - start;
  ::unsetenv("FAKE_PID_FILE");
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "The operation was canceled");
  // A generous bound that still fails if the render waits for the slow compiler to finish by
  // itself.
  EXPECT_LT(took, 5s);
  EXPECT_EQ(journal_.messages(), std::vector<std::string>{"compiling slowly"});
  pid_t helper = 0;
  std::ifstream(pid_file) >> helper;
  // Without this check a helper that was never started would pass as one that has ended.
  ASSERT_GT(helper, 0);
  // The end of a process is not immediate, so it is polled for up to 200 * 10 ms, or two seconds.
  for (int i = 0; i < 200 && alive(helper); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive(helper));
}

TEST_F(ChmRender, ACompilerEndedByCtrlCIsACancel) {
  // Nothing sets the interrupt flag here; the way the compiler ended is enough to make this a
  // cancel and not a failed compile.
  auto stat = render(fake("ended_by_ctrl_c"));
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), docgen::kCanceledMessage);
}

TEST_F(ChmRender, AnInterruptBeforeTheStartWritesNothing) {
  interrupt_.set();
  auto stat = render(fake("crlf_lines"));
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "The operation was canceled");
  // Even the first line, "Compiling", is held back when the flag is already set.
  EXPECT_TRUE(journal_.lines().empty());
  EXPECT_FALSE(fs::exists(pages() + "/Help.hhp"));
}

TEST_F(ChmRender, AnEmptyToolVariableNamesNoCompiler) {
  // An empty string is not the same as no value: the variable is set, so the search for an
  // installed compiler is not tried.
  auto stat = render(std::string());
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "Failed to locate the CHM compiler: ''");
  // The project files were written before the compiler was looked for.
  EXPECT_TRUE(fs::exists(pages() + "/Help.hhp"));
  EXPECT_TRUE(fs::exists(pages() + "/Help.hhc"));
}

TEST_F(ChmRender, AMissingPathIsNotLookedUpElsewhere) {
  MemoryRegistry registry;
  // The registry points at a folder with a working compiler, so falling back to it would make the
  // first render succeed.
  registry.set_string(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop", "InstallDir",
                      (dir_ / "bin").string());
  fs::copy_file(fake("crlf_lines"), dir_ / "bin/hhc.exe");
  // A path that was asked for explicitly must fail under its own name and not quietly give way to
  // another compiler.
  std::string missing = (dir_ / "nowhere/hhc.exe").string();
  auto stat = render(missing, false, "", &registry);
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "Failed to locate the CHM compiler: '" + missing + "'");
  // Without the variable the registry's compiler is used.
  auto registered = render(std::nullopt, false, "", &registry);
  ASSERT_TRUE(registered) << registered.error().display_chain();
  EXPECT_EQ(journal_.created()->compiler, (dir_ / "bin/hhc.exe").string());
}

TEST_F(ChmRender, NoCompilerAnywhere) {
  // No variable, an empty registry and an installation root without a bundled compiler: each place
  // to look comes up empty. Only the start of the message is compared.
  auto stat = render(std::nullopt, false, dir_.string());
  ASSERT_FALSE(stat);
  EXPECT_TRUE(stat.error().display().starts_with(
      "CHM Compiler (hhc.exe) not found.\n\nHTML Help Workshop is required"));
}

TEST_F(ChmRender, AFileThatIsNoProgramFailsToStart) {
  // The file is created without execute permission, so the system refuses to start it.
  std::ofstream(dir_ / "bin/data") << "not a program";
  auto stat = render((dir_ / "bin/data").string());
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "Failed to start " + (dir_ / "bin/data").string());
  // The outer error names the program, and its cause carries the system's own reason.
  EXPECT_EQ(stat.error().cause()->display(), "Permission denied");
}

TEST_F(ChmRender, ADryRunResolvesTheCompilerButRunsNothing) {
  fs::path mark = dir_ / "ran";
  ::setenv("FAKE_MARK", mark.c_str(), 1);
  // With the mark variable set, a compiler that was started would leave its file, so a dry run can
  // be told from a real one.
  auto stat = render(fake("marks_a_run"), /*dry_run=*/true);
  ::unsetenv("FAKE_MARK");
  ASSERT_TRUE(stat) << stat.error().display_chain();
  // The result has the usual form but a size of 0, as nothing was written.
  EXPECT_EQ(stat->output_file_size, 0u);
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_FALSE(fs::exists(pages() + "/Help.hhp"));
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  // The closing line is still reported, so the output of a dry run reads like that of a real one.
  EXPECT_TRUE(journal_.lines().back().starts_with("Created|" + chm_file() + " (0 B) in "))
      << journal_.lines().back();
  // The compiler must still be there.
  auto missing = render((dir_ / "none").string(), true);
  // A dry run must fail for a missing compiler just as a real run does.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "Failed to locate the CHM compiler: '" + (dir_ / "none").string() + "'");
}

TEST_F(ChmRender, ATitleWithALineBreakIsRefused) {
  // In a file of lines and sections such a title would open a second [OPTIONS] section. The
  // message shows the line break escaped, so it stays on one line itself.
  title_ = "Help\r\n[OPTIONS]";
  auto stat = render(fake("crlf_lines"));
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(),
            "The CHM project file cannot hold a line break (title \"Help\\r\\n[OPTIONS]\")");
  EXPECT_FALSE(fs::exists(pages() + "/Help.hhp"));
}

// ---- our compiler for Linux: tools/hhc, our writer beside it or chmcmd ----

class BundledCompiler : public ChmRender {
protected:
  void SetUp() override {
    ChmRender::SetUp();
    fs::create_directories(dir_ / "root/libexec/quillstone");
    // Rebuilds the layout of an installation with only the compiler script in it. Our own writer
    // is absent, so the script turns to chmcmd; a test that wants the writer copies it in.
    fs::copy_file(QS_BUNDLED_HHC, dir_ / "root/libexec/quillstone/hhc");
    fs::permissions(dir_ / "root/libexec/quillstone/hhc", fs::perms::owner_all);
  }
  // The variable belongs to the whole process. Clearing it here covers tests that stop early at a
  // failed ASSERT, so it cannot leak into the next one.
  void TearDown() override {
    ::unsetenv("QUILLSTONE_CHMCMD");
    ChmRender::TearDown();
  }
  kestrine::Result<docgen::ChmStat> render_bundled() {
    // No variable and an empty registry leave the bundled compiler under the root as the one to be
    // found.
    return render(std::nullopt, false, (dir_ / "root").string());
  }
  // Files in the page and CHM folders whose names start with ".qs-hhc-".
  size_t leftovers() const {
    size_t n = 0;
    for (const fs::path &folder : {dir_ / "pages", dir_ / "out/Chm"}) {
      // The CHM folder may not exist yet, and iterating over a missing folder would throw.
      if (!fs::exists(folder))
        continue;
      for (const auto &e : fs::directory_iterator(folder))
        n += e.path().filename().string().starts_with(".qs-hhc-");
    }
    return n;
  }
};

TEST_F(BundledCompiler, AChmcmdThatWritesNothingFails) {
  ::setenv("QUILLSTONE_CHMCMD", fake("chmcmd_writes_nothing").c_str(), 1);
  auto stat = render_bundled();
  ASSERT_FALSE(stat);
  // The temporary project file has a name that changes from run to run, so only the text before
  // and after it is compared.
  EXPECT_TRUE(
      stat.error().display().starts_with("Can't find project file " + pages() + "/.qs-hhc-"))
      << stat.error().display();
  EXPECT_TRUE(stat.error().display().ends_with(" (hhc.exe exited with code 0)"))
      << stat.error().display();
  std::vector<std::string> messages = journal_.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with("Can't find project file " + pages() + "/.qs-hhc-"))
      << messages[0];
  // The script adds this line itself, as chmcmd gave no sign that the output is missing. The error
  // above still quotes chmcmd's own line, which tells more.
  EXPECT_EQ(messages[1], "chmcmd wrote no " + chm_file());
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(BundledCompiler, AChmcmdThatFailsLeavesNoFile) {
  ::setenv("QUILLSTONE_CHMCMD", fake("chmcmd_crashes").c_str(), 1);
  auto stat = render_bundled();
  ASSERT_FALSE(stat);
  // The exit status 217 of chmcmd appears only among the messages; the script itself ends with 0,
  // the failure code of hhc.exe.
  EXPECT_EQ(stat.error().display(),
            "EFOpenError: Unable to open file (hhc.exe exited with code 0)");
  // Its standard error joins its output; the temporary name is shown as the file's own.
  EXPECT_EQ(journal_.messages(), (std::vector<std::string>{"Writing CHM " + chm_file(),
                                                           "EFOpenError: Unable to open file",
                                                           "chmcmd ended with exit status 217"}));
  EXPECT_FALSE(fs::exists(chm_file()));
  EXPECT_EQ(leftovers(), 0u);

  // An earlier CHM file stays as it was, and nothing is left beside it.
  const std::string earlier = "ITSF\x03 the earlier help file";
  // Runs the same crash again over an existing file, to show that chmcmd does not write to the
  // final path directly.
  std::ofstream(chm_file(), std::ios::binary) << earlier;
  ASSERT_FALSE(render_bundled());
  EXPECT_EQ(read_file(chm_file()), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out/Chm"), fs::directory_iterator()), 1);
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(BundledCompiler, ChmcmdIsGivenTheProjectsFilesInsteadOfScanningPages) {
  // Files of the folder that the site did not write: none of them is given.
  fs::create_directories(dir_ / "pages/images");
  fs::create_directories(dir_ / "pages/.git");
  fs::create_directories(dir_ / "out/Chm");
  // Mostly files that must stay out: hidden ones, other projects, an old help file. Two of them,
  // "images/logo.png" and "api/C#1.html", are listed in files_ below and so do belong in the
  // result.
  for (const char *file :
       {"images/logo.png", "images/old.png", "api/B.html", "api/C#1.html", "a b.txt",
        "notes-private.txt", ".git/config", ".notes.html", "Old.chm", "Other.hhp", "Help.HHP"})
    std::ofstream(dir_ / "pages" / file) << "x";
  std::ofstream(chm_file()) << "ITSF the previous help file";
  // The contents name index.html and api/A.html; the project lists the default topic too.
  files_ = {"api/C#1.html", "images/logo.png", "index.html", "site.css"};
  ::setenv("QUILLSTONE_CHMCMD", fake("chmcmd_records").c_str(), 1);
  ::setenv("FAKE_RECORD", (dir_ / "record").c_str(), 1);
  auto stat = render_bundled();
  ::unsetenv("FAKE_RECORD");
  ASSERT_TRUE(stat) << stat.error().display_chain();

  // The fake records its arguments one to a line, then "--", then the files of the project it was
  // given.
  std::vector<std::string> args, files;
  std::istringstream record(read_file(dir_ / "record"));
  bool in_files = false;
  for (std::string line; std::getline(record, line);) {
    if (line == "--")
      in_files = true;
    else
      (in_files ? files : args).push_back(line);
  }
  // An exact count, so an added option would be noticed.
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "--no-html-scan");
  EXPECT_TRUE(args[1].starts_with(pages() + "/.qs-hhc-")) << args[1];
  // The project's files, each once, then a page that only the contents name.
  std::sort(files.begin(), files.end());
  // Comparing the sorted lists also catches a file given twice: index.html is a listed file, the
  // default topic and part of the contents, yet must appear once. The page api/A.html is not in
  // files_ and comes from the contents alone.
  EXPECT_EQ(files, (std::vector<std::string>{"api/A.html", "api/C#1.html", "images/logo.png",
                                             "index.html", "site.css"}));
  EXPECT_EQ(leftovers(), 0u);
}

// Whether a name inside a CHM is the compiler's own: "#SYSTEM", "$FIftiMain",
// "::DataSpace/...", chmcmd's read-me "_#_README_#_".
bool compilers_own(std::string_view name) {
  // The test for an empty name has to come first, because the others read the first character.
  return name.empty() || name[0] == '#' || name[0] == '$' || name[0] == ':' ||
         name == "_#_README_#_";
}

// The files of a CHM as extract_chmLib extracts them into `out`, the compiler's own
// left out, in byte order.
std::vector<std::string> chm_files_by_libchm(const std::string &chm, const fs::path &out) {
  // The quotes keep a path with blanks in one piece for the shell; a path with a single quote in
  // it would break the command.
  std::string command = "extract_chmLib '" + chm + "' '" + out.string() + "' >/dev/null";
  EXPECT_EQ(::system(command.c_str()), 0) << command;
  std::vector<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(out)) {
    // Names are taken relative to the target folder, which makes them comparable with the names in
    // the project.
    std::string name = fs::relative(e.path(), out).string();
    // Folders are skipped, since the tests compare files only.
    if (e.is_regular_file() && !compilers_own(name))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same as 7-Zip lists them ("7zz l -ba": attributes, "D" first for a folder, size and
// name; a CHM gives no dates), `listing` the file its lines go to.
std::vector<std::string> chm_files_by_7zip(const std::string &chm, const fs::path &listing) {
  std::string command = "7zz l -ba '" + chm + "' >'" + listing.string() + "'";
  EXPECT_EQ(::system(command.c_str()), 0) << command;
  std::vector<std::string> names;
  std::istringstream lines(read_file(listing));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string attributes, size, name;
    // Skipping the blanks and then reading the rest of the line keeps a file name with blanks
    // whole.
    fields >> attributes >> size >> std::ws;
    std::getline(fields, name);
    if (!name.empty() && !attributes.starts_with("D") && !compilers_own(name))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(BundledCompiler, TheChmHoldsTheProjectsFilesAndNoOtherFileOfTheFolder) {
  // The real chmcmd is optional on a machine, so its absence skips the test rather than failing
  // it.
  if (::system("command -v chmcmd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  // A project of its own: two files listed, a third beside them, the contents naming the
  // default topic only.
  const fs::path folder = dir_ / "project";
  fs::create_directories(folder / "old");
  // The page links to stray.html, which the project does not list: a compiler that follows links
  // would pull it in.
  std::ofstream(folder / "index.html") << "<html><body><a href=\"stray.html\">x</a></body></html>";
  std::ofstream(folder / "style.css") << "body { margin: 0 }";
  std::ofstream(folder / "stray.html") << "<html><body>not this build's</body></html>";
  std::ofstream(folder / "old/notes-private.txt") << "the user's";
  std::ofstream(folder / "Help.hhc", std::ios::binary)
      << "<HTML><BODY><UL><LI> <OBJECT type=\"text/sitemap\">\r\n"
         "<param name=\"Name\" value=\"Index\">\r\n<param name=\"Local\" value=\"index.html\">\r\n"
         "</OBJECT>\r\n</UL></BODY></HTML>\r\n";
  const std::string chm = (dir_ / "Help.chm").string();
  std::ofstream(folder / "Help.hhp", std::ios::binary)
      << "[OPTIONS]\r\nCompiled File=" << chm
      << "\r\nContents File=Help.hhc\r\nDefault Topic=index.html\r\nTitle=T\r\n\r\n"
         "[FILES]\r\nindex.html\r\nstyle.css\r\n\r\n";
  std::vector<std::string> lines;
  // Calls the compiler directly, without the renderer, so the hand-written project file is what is
  // put to the test.
  auto ran = run_help_compiler((dir_ / "root/libexec/quillstone/hhc").string(),
                               (folder / "Help.hhp").string(),
                               [&](std::string_view line) { lines.emplace_back(line); }, nullptr);
  ASSERT_TRUE(ran) << ran.error().display();
  // Help.hhc is not under [FILES]; it gets in because the options name it as the contents file.
  const std::vector<std::string> expected = {"Help.hhc", "index.html", "style.css"};
  // Each of the two extractors is used only if it is installed. They read the archive
  // independently, so an error in one reader does not hide a stray file.
  if (::system("command -v extract_chmLib >/dev/null 2>&1") == 0) {
    EXPECT_EQ(chm_files_by_libchm(chm, dir_ / "by-libchm"), expected);
    EXPECT_EQ(read_file(dir_ / "by-libchm/style.css"), read_file(folder / "style.css"));
  }
  if (::system("command -v 7zz >/dev/null 2>&1") == 0)
    EXPECT_EQ(chm_files_by_7zip(chm, dir_ / "by-7zip.txt"), expected);
  // The temporary project file is made beside the original, so the folder is checked for remains.
  for (const auto &e : fs::directory_iterator(folder))
    EXPECT_FALSE(e.path().filename().string().starts_with(".qs-hhc-")) << e.path();
}

TEST_F(BundledCompiler, AMissingChmcmdIsNamed) {
  ::setenv("QUILLSTONE_CHMCMD", "no-such-chmcmd", 1);
  auto stat = render_bundled();
  ASSERT_FALSE(stat);
  // The fix is named in the message together with the missing program, and this is the only line
  // reported.
  EXPECT_EQ(
      journal_.messages(),
      std::vector<std::string>{
          "no-such-chmcmd not found: install Free Pascal's chmcmd (Debian package fp-utils)"});
  // The build's error says it, not only the compiler's lines.
  EXPECT_EQ(stat.error().display(),
            "no-such-chmcmd not found: install Free Pascal's chmcmd (Debian package "
            "fp-utils) (hhc.exe exited with code 0)");
}

TEST_F(BundledCompiler, RealChmcmdCompilesEveryPage) {
  if (::system("command -v chmcmd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
  // An image that only a page links.
  fs::create_directories(dir_ / "pages/images");
  std::ofstream(dir_ / "pages/images/logo.gif", std::ios::binary)
      << std::string("GIF89a\1\0\1\0\0\0\0;", 13);
  std::ofstream(dir_ / "pages/index.html")
      << "<html><body><img src=\"images/logo.gif\"><a href=\"api/A.html\">A</a></body></html>";
  // The image has to be listed like any file the site wrote; being linked from a page is not
  // enough, as chmcmd is told not to scan.
  files_.push_back("images/logo.gif");
  auto stat = render_bundled();
  ASSERT_TRUE(stat) << stat.error().display_chain();
  EXPECT_EQ(stat->output_file_size, fs::file_size(chm_file()));
  EXPECT_EQ(journal_.created()->compiler, (dir_ / "root/libexec/quillstone/hhc").string());
  EXPECT_EQ(leftovers(), 0u);
  // The compile has been checked by now; only the comparison of the contents needs this tool.
  if (::system("command -v extract_chmLib >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "extract_chmLib (libchm-bin) is not installed";
  fs::path out = dir_ / "extracted";
  std::string command = "extract_chmLib '" + chm_file() + "' '" + out.string() + "' >/dev/null";
  ASSERT_EQ(::system(command.c_str()), 0);
  // Compares each file byte for byte with its source, including the contents file that the
  // renderer made.
  for (const char *page : {"index.html", "api/A.html", "site.css", "Help.hhc", "images/logo.gif"})
    EXPECT_EQ(read_file(out / page), read_file(dir_ / "pages" / page)) << page;
}

TEST_F(BundledCompiler, OurWriterBesideItCompilesUnlessChmcmdIsAskedFor) {
  // With the writer next to the script, chmcmd should no longer be needed. The variable below
  // points at a crashing fake, so a successful render proves that it was not run.
  fs::copy_file(QS_CHM_WRITER_PROGRAM, dir_ / "root/libexec/quillstone/quillstone-chm-writer");
  ::setenv("QUILLSTONE_CHMCMD", fake("chmcmd_crashes").c_str(), 1); // not run
  auto stat = render_bundled();
  ASSERT_TRUE(stat) << stat.error().display_chain();
  EXPECT_EQ(stat->output_file_size, fs::file_size(chm_file()));
  // Checks the signature alone; the contents are compared further down, where the extractor is
  // installed.
  EXPECT_EQ(read_file(chm_file()).substr(0, 4), "ITSF");
  std::vector<std::string> messages = journal_.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Writing CHM " + chm_file());
  if (::system("command -v extract_chmLib >/dev/null 2>&1") == 0) {
    fs::path out = dir_ / "extracted";
    std::string command = "extract_chmLib '" + chm_file() + "' '" + out.string() + "' >/dev/null";
    ASSERT_EQ(::system(command.c_str()), 0);
    for (const char *page : {"index.html", "api/A.html", "site.css", "Help.hhc"})
      EXPECT_EQ(read_file(out / page), read_file(dir_ / "pages" / page)) << page;
  }

  ::setenv("QUILLSTONE_CHM_WRITER", "chmcmd", 1);
  // Asking for chmcmd by name overrides the writer, and the error of the crashing fake shows that
  // it really ran.
  stat = render_bundled();
  ::unsetenv("QUILLSTONE_CHM_WRITER");
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(),
            "EFOpenError: Unable to open file (hhc.exe exited with code 0)");
}

TEST_F(BundledCompiler, AnInterruptedChmcmdLeavesNoTemporaryFile) {
  ::setenv("QUILLSTONE_CHMCMD", fake("slow").c_str(), 1);
  ::setenv("FAKE_PID_FILE", (dir_ / "helper.pid").c_str(), 1);
  // The first message proves that chmcmd has started, so the temporary files exist when the
  // interrupt comes.
  journal_.on_event_ = [this](const DocgenEvent &e) {
    if (std::holds_alternative<DocgenEvent::Message>(e.value))
      interrupt_.set();
  };
  auto stat = render_bundled();
  ::unsetenv("FAKE_PID_FILE");
  ASSERT_FALSE(stat);
  EXPECT_EQ(stat.error().display(), "The operation was canceled");
  // The script may still be cleaning up when the render returns, so the files get up to two
  // seconds to disappear.
  for (int i = 0; i < 200 && leftovers() > 0; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(leftovers(), 0u);
}

} // namespace
} // namespace quillstone::render::chm
