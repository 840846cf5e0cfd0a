// The check, format and fold commands on the fake IDE with a scripted provider: the scope
// of each choice, the message view's nodes, the format's margin, folding, the progress
// window's delay, and what the user sees when a request fails or is cancelled.
#include "quillstone/commands/doc_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "corvane/threading/task_exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"

namespace quillstone::commands {
namespace {

using corvane::threading::TTask;
using fennick::testing::FakeIde;
using fennick::testing::ProjectGroupSpec;
using fennick::testing::ProjectSpec;
using language_server_protocol::TRange;
using namespace std::chrono_literals;

// Answers each request after `delay`, or fails it with `failure`; a cancelled token ends
// the wait as the connection does.
class TScriptedProvider final : public IDocProvider {
public:
  // A task takes copies of these settings when the request is made, so a test sets them before it
  // runs a command, and a later change reaches later requests alone.
  std::vector<TDocumentDiagnostics> diagnostics;
  TWorkspaceEdit edit;
  std::vector<TRange> ranges;
  std::string failure;
  std::chrono::milliseconds delay{0};

  // Guards the three recorded lists while a request method appends to them. The tests read the
  // lists without it, after the command has returned.
  std::mutex mu;
  std::vector<TScope> scopes;
  std::vector<TDocCommentFormat> formats;
  std::vector<std::string> documents;

  // Turns a prepared value into a running task, so the request methods differ in what they record
  // and not in how they wait, fail or get cancelled.
  template <class T> std::shared_ptr<ITask<T>> Answer(T value, const TCancellationToken &token) {
    // The captures are copies, with no pointer back to the provider, so the task body reads
    // nothing that a test may be changing on the main thread.
    auto task = TTask<T>::Create([value, token, delay = delay, failure = failure] {
      // A deadline polled in steps of 1 ms lets a cancellation end a long wait early. With a delay
      // of 0 the loop body does not run, so the token is not looked at and even a cancelled
      // request is answered.
      auto until = std::chrono::steady_clock::now() + delay;
      while (std::chrono::steady_clock::now() < until) {
        if (token.IsCancellationRequested())
          throw corvane::threading::EOperationCanceled("Request canceled");
        std::this_thread::sleep_for(1ms);
      }
      // Tested after the wait, so a failure also arrives late when a delay is set, and a
      // cancellation during the wait wins over it.
      if (!failure.empty())
        throw std::runtime_error(failure);
      return value;
    });
    task->Start();
    return task;
  }

  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &, const TCancellationToken &token) override {
    return Answer(std::vector<TDocumentStructureNode>{}, token);
  }
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &,
                      const TCancellationToken &token) override {
    return Answer(TEnclosingElementResponse{}, token);
  }
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &,
                                             const TCancellationToken &token) override {
    // The 0 is a placeholder for a request whose result nobody reads.
    return Answer(0, token);
  }
  std::shared_ptr<ITask<TWorkspaceEdit>>
  SaveDocumentation(const TSaveDocumentationParams &, const TCancellationToken &token) override {
    return Answer(TWorkspaceEdit{}, token);
  }
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &, const TCancellationToken &token) override {
    return Answer(std::optional<TSymbolLocation>{}, token);
  }
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &document,
                      const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    // Among the requests this one alone fills the list, so an empty list proves that no comment
    // ranges were asked for.
    documents.push_back(document.Uri);
    return Answer(ranges, token);
  }
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &scope, const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    // Check and format share this list. A test that runs both has to tell them apart by order, or
    // by the formats list, which a check leaves alone.
    scopes.push_back(scope);
    return Answer(diagnostics, token);
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &scope,
                                                   const TDocCommentFormat &format,
                                                   const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    scopes.push_back(scope);
    formats.push_back(format);
    return Answer(edit, token);
  }
};

// A progress window waits for the task; how the task ended is the command's business.
void WaitQuietly(const ITaskRef &task) {
  // Wait throws for a failed or cancelled task. Swallowing that here lets the progress callback
  // return normally, and the command then learns the outcome from the task itself.
  try {
    task->Wait();
  } catch (const std::exception &) {
  }
}

TDocumentDiagnostics Findings(const std::string &uri, std::vector<std::pair<int, int>> at) {
  TDocumentDiagnostics document;
  document.TextDocument.Uri = uri;
  for (auto [line, character] : at) {
    language_server_protocol::TDiagnostic diagnostic;
    diagnostic.Range = TRange::Create(line, character, line, character + 4);
    diagnostic.Message = "Finding at " + std::to_string(line);
    document.Diagnostics.push_back(diagnostic);
  }
  return document;
}

// Flattens a scope into one list, projects first and marked with a prefix, so that a single
// comparison checks kind, content and order.
std::vector<std::string> Uris(const TScope &scope) {
  std::vector<std::string> uris;
  for (const auto &project : scope.Projects)
    uris.push_back("project " + project.Uri);
  for (const auto &document : scope.Documents)
    uris.push_back(document.Uri);
  return uris;
}

class DocCommandsTest : public ::testing::Test {
protected:
  // A request's thread may still be ending, and waking the main thread, when the command
  // has its answer: it must be gone before the IDE and its main thread are.
  ~DocCommandsTest() override {
    // The destructor's body runs before the members are destroyed, so the fake IDE still exists
    // while the request threads are waited for.
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(10s).empty());
  }
  // Builds commands whose dialog answers with the given choice at once; nullopt plays the user
  // pressing Cancel. Both callbacks capture the fixture, so a test can change cancel_in_progress
  // after this call and the next progress window follows it.
  TDocCommands Commands(std::optional<int> choice = 0) {
    return TDocCommands(
        provider,
        [this, choice](const TScopeDialogModel &model) {
          // Recorded before the answer is given, so a cancelled dialog can be inspected too.
          dialogs.push_back(model);
          return choice;
        },
        [this](const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &source,
               const std::string &caption) {
          progress_captions.push_back(caption);
          // The cancel comes before the wait, so the provider's polling loop sees it and the test
          // does not sit through the full delay.
          if (cancel_in_progress)
            source->Cancel();
          WaitQuietly(task);
        });
  }
  // Indexing creates an empty group when there is none. A test that wants to prove the group is
  // absent has to ask message_groups directly, and before calling this.
  const FakeIde::MessageGroup &Group() { return ide.message_groups[std::string(kMessageGroup)]; }

  // Declared first and therefore destroyed last, after the provider and the recorded models.
  FakeIde ide;
  std::shared_ptr<TScriptedProvider> provider = std::make_shared<TScriptedProvider>();
  std::vector<TScopeDialogModel> dialogs;
  std::vector<std::string> progress_captions;
  bool cancel_in_progress = false;
};

TEST_F(DocCommandsTest, EachChoiceBuildsItsScope) {
  auto project = [](std::string file, std::string personality = "Delphi.Personality") {
    ProjectSpec spec;
    spec.file_name = std::move(file);
    spec.options["Personality"] = std::move(personality);
    return spec;
  };
  ProjectGroupSpec group;
  group.file_name = "/p/All.groupproj";
  // The C++ project is there to be left out: the project group choice below expects App and Pkg
  // without Tool.
  group.projects = {project("/p/App.dproj"),
                    project("/p/Tool.cbproj", "CPlusPlusBuilder.Personality"),
                    project("/p/Pkg.dproj")};
  // The index counts from zero, so 2 makes Pkg.dproj the active project, which is what choice 2
  // has to return.
  group.active_project = 2;
  ide.open_project_group(group);
  ide.open_file("/p/Shapes.pas", "unit Shapes;");
  // The include file and the form are open but are not expected among the open files, while
  // App.DPR shows that the extension is matched whatever its case.
  ide.open_file("/p/Defines.inc", "{$DEFINE X}");
  ide.open_file("/p/Main.dfm", "object Form1: TForm1 end");
  ide.open_file("/p/App.DPR", "program App;");
  ide.open_file("/p/Pkg.dpk", "package Pkg;");
  auto *front = ide.open_file("/p/Front.pas", "unit Front;");
  // The current file is the one in the top view, so the test puts Front.pas there explicitly.
  ide.set_top_view(&front->view());
  // The expected lists keep the order of opening and the order within the group. The values 4 and
  // -1 lie outside the four choices and must give an empty scope, not an error.
  struct Case {
    int choice;
    std::vector<std::string> uris;
  } cases[] = {
      {0, {"file:///p/Front.pas"}},
      {1,
       {"file:///p/Shapes.pas", "file:///p/App.DPR", "file:///p/Pkg.dpk", "file:///p/Front.pas"}},
      {2, {"project file:///p/Pkg.dproj"}},
      {3, {"project file:///p/App.dproj", "project file:///p/Pkg.dproj"}},
      {4, {}},
      {-1, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Uris(BuildScope(c.choice, ide)), c.uris) << c.choice;
}

TEST_F(DocCommandsTest, NothingFoundGivesTheEmptyScopeAndItIsSent) {
  // With no group and no file open, each of the four choices has nothing to collect.
  for (int choice = 0; choice < 4; ++choice)
    EXPECT_TRUE(Uris(BuildScope(choice, ide)).empty()) << choice;
  auto commands = Commands(3);
  commands.CheckDoc();
  // One recorded request shows that the command does not stop at an empty scope but leaves the
  // verdict to the server.
  ASSERT_EQ(provider->scopes.size(), 1u);
  EXPECT_TRUE(Uris(provider->scopes[0]).empty());
}

TEST_F(DocCommandsTest, TheDialogsOfferTheFourScopesWithTheFirstSelected) {
  int options = 0;
  // The dialog is cancelled both times, so this test sees the models and no request may follow.
  auto commands = Commands(std::nullopt);
  commands.SetOpenOptions([&] { ++options; });
  commands.CheckDoc();
  commands.FormatDoc();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].Caption, "Check Documentation");
  EXPECT_EQ(dialogs[1].Caption, "Format Documentation");
  for (const TScopeDialogModel &dialog : dialogs) {
    EXPECT_EQ(dialog.ScopeCaption, "Scope");
    EXPECT_EQ(dialog.Choices, (std::vector<std::string>{"Current File", "Open Files",
                                                        "Active Project", "Project Group"}));
    EXPECT_EQ(dialog.ItemIndex, 0);
    EXPECT_TRUE(dialog.FocusScope);
  }
  EXPECT_FALSE(dialogs[0].OpenOptions); // only the format dialog has the third button
  ASSERT_TRUE(dialogs[1].OpenOptions);
  // Calling the model's callback and counting shows that it leads to the function given to
  // SetOpenOptions.
  dialogs[1].OpenOptions();
  EXPECT_EQ(options, 1);
  // Cancel sends nothing.
  EXPECT_TRUE(provider->scopes.empty());
}

TEST_F(DocCommandsTest, EachDocumentIsABoldNodeOverItsFindings) {
  // One document with three findings and one with none, to show that a document without findings
  // still gets its node, with the count [0].
  provider->diagnostics = {Findings("file:///p/Src/Shapes.pas", {{12, 0}, {30, 4}, {31, 2}}),
                           Findings("file:///p/Src/Clean.pas", {})};
  ide.open_file("/p/Src/Shapes.pas", "unit Shapes;");
  auto commands = Commands(0);
  commands.CheckDoc();
  // Counted before Group() is called, because that call would create the entry and the check would
  // prove nothing.
  ASSERT_EQ(ide.message_groups.count("Quillstone - Tessaly"), 1u); // the group's name, exactly
  const auto &group = Group();
  EXPECT_TRUE(group.shown);
  EXPECT_TRUE(group.titles.empty());
  ASSERT_EQ(group.messages.size(), 2u);
  EXPECT_EQ(group.messages[0].text, "/p/Src/Shapes.pas [3]");
  EXPECT_TRUE(group.messages[0].bold);
  // The document's node carries no file name; its children do, and they hold the position to jump
  // to.
  EXPECT_EQ(group.messages[0].file_name, "");
  EXPECT_EQ(group.messages[1].text, "/p/Src/Clean.pas [0]");
  EXPECT_TRUE(group.messages[1].children.empty());
  ASSERT_EQ(group.messages[0].children.size(), 3u);
  const auto &first = group.messages[0].children[0];
  // The text has the bare file name, while file_name keeps the full path. The line is taken over
  // as it is, so 12 stays 12.
  EXPECT_EQ(first.text, "Shapes.pas(12): Finding at 12");
  EXPECT_EQ(first.file_name, "/p/Src/Shapes.pas");
  EXPECT_EQ(first.line, 12);
  // Columns count from one and the range's characters from zero: character 0 becomes column 1, and
  // character 4 of the next finding becomes column 5.
  EXPECT_EQ(first.column, 1);
  EXPECT_FALSE(first.bold);
  EXPECT_EQ(group.messages[0].children[1].column, 5);
  EXPECT_EQ(group.messages[0].children[2].text, "Shapes.pas(31): Finding at 31");
  // The scope comes from the open file, not from the answer, so Clean.pas does not appear in it.
  EXPECT_EQ(Uris(provider->scopes[0]), std::vector<std::string>{"file:///p/Src/Shapes.pas"});
}

TEST_F(DocCommandsTest, ASecondCheckReplacesTheFirstAndNoFindingsGiveTheTitle) {
  provider->diagnostics = {Findings("file:///p/A.pas", {{3, 0}})};
  auto commands = Commands(0);
  // Check is called with a scope directly, which skips the dialog. The scripted provider gives its
  // findings whatever the scope holds.
  commands.Check({});
  ASSERT_EQ(Group().messages.size(), 1u);
  provider->diagnostics.clear();
  commands.Check({});
  // The node of the first check must be gone, otherwise old findings would stand beside the
  // message that there are none.
  EXPECT_TRUE(Group().messages.empty());
  EXPECT_EQ(Group().titles,
            std::vector<std::string>{"The XML documentation check is complete with no issues "
                                     "detected."});
  EXPECT_TRUE(Group().shown);
}

TEST_F(DocCommandsTest, AFailedRequestIsShownAndACancelledOneIsNot) {
  // Folding needs an editor; without an open file the fold cases would send no request and show
  // nothing.
  ide.open_file("/p/A.pas", "unit A;");
  struct Case {
    const char *what;
    std::function<void(TDocCommands &)> run;
    bool in_group; ///< the check tells in its group, the others in an error box
  } cases[] = {
      {"check", [](TDocCommands &c) { c.Check({}); }, true},
      {"format", [](TDocCommands &c) { c.Format({}); }, false},
      {"fold", [](TDocCommands &c) { c.FoldDoc(); }, false},
      {"unfold", [](TDocCommands &c) { c.UnfoldDoc(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous pass ended with a long delay and cancelling switched on, so everything is set
    // back before the failing half begins.
    ide.message_groups.clear();
    ide.dialog_texts.clear();
    provider->failure = "Invalid params. data did not match any variant of untagged enum Scope";
    provider->delay = 0ms;
    cancel_in_progress = false;
    auto commands = Commands(0);
    c.run(commands);
    if (c.in_group) {
      EXPECT_EQ(Group().titles, std::vector<std::string>{provider->failure});
      EXPECT_TRUE(Group().messages.empty());
      EXPECT_TRUE(Group().shown);
      EXPECT_TRUE(ide.dialog_texts.empty());
    } else {
      // The server's message must reach the box unchanged and exactly once.
      EXPECT_EQ(ide.dialog_texts, std::vector<std::string>{provider->failure});
    }
    // Cancelled from the progress window: nothing shown at all.
    ide.message_groups.clear();
    ide.dialog_texts.clear();
    provider->failure.clear();
    // Long enough that the task is still waiting when the progress window opens and cancels it.
    // The same commands object is used again, so a failed request must not hinder the next one.
    provider->delay = 2000ms;
    cancel_in_progress = true;
    c.run(commands);
    // Asks the map itself, since Group() would add the entry that must be missing.
    EXPECT_TRUE(ide.message_groups.empty());
    EXPECT_TRUE(ide.dialog_texts.empty());
  }
}

TEST_F(DocCommandsTest, TheProgressWindowShowsOnlyAfterTheDelay) {
  struct Case {
    // The two delays lie on either side of the threshold: an answer after 200 ms comes without a
    // window, one after 600 ms with it.
    std::chrono::milliseconds answer_after;
    std::vector<std::string> shown;
  } cases[] = {{200ms, {}}, {600ms, {"Check documentation..."}}};
  for (const Case &c : cases) {
    progress_captions.clear();
    provider->delay = c.answer_after;
    auto commands = Commands(0);
    commands.Check({});
    EXPECT_EQ(progress_captions, c.shown) << c.answer_after.count();
    // No findings are set, so each check leaves the title for a clean result. The count stays 1 on
    // the second pass because a check clears its group first.
    EXPECT_EQ(Group().titles.size(), 1u); // the answer was shown either way
  }
  // The others' captions; the fold has none.
  ide.open_file("/p/A.pas", "unit A;");
  progress_captions.clear();
  // The expected captions show that 300 ms is already past the threshold. The fold opens the
  // window as well, with an empty caption.
  provider->delay = 300ms;
  auto commands = Commands(0);
  commands.Format({});
  commands.FoldDoc();
  EXPECT_EQ(progress_captions, (std::vector<std::string>{"Format documentation...", ""}));
}

TEST_F(DocCommandsTest, FormatSendsTheRightMarginAndAppliesTheEdits) {
  auto *buffer = ide.open_file("/p/A.pas", "unit A;\r\n///  Old\r\ntype\r\n");
  // Lines count from one here and characters from zero, so (2, 0) to (3, 0) covers the whole old
  // comment line with its line break. The new text therefore brings its own CRLF.
  provider->edit.DocumentChanges.push_back(
      {language_server_protocol::TVersionedTextDocumentIdentifier::Create("file:///p/A.pas", 1),
       {{TRange::Create(2, 0, 3, 0), "/// <summary>New</summary>\r\n"}}});
  // A missing margin in the editor options is sent as 0.
  struct Case {
    std::optional<int> margin;
    int sent;
  } cases[] = {{80, 80}, {120, 120}, {std::nullopt, 0}};
  for (const Case &c : cases) {
    if (c.margin)
      ide.right_margins["Borland.EditOptions.Pascal"] = *c.margin;
    else
      ide.right_margins.clear();
    auto commands = Commands(0);
    commands.FormatDoc();
    ASSERT_FALSE(provider->formats.empty());
    EXPECT_EQ(provider->formats.back().MaxWidth, c.sent);
  }
  EXPECT_EQ(Uris(provider->scopes.back()), std::vector<std::string>{"file:///p/A.pas"});
  // The edit runs once for each margin, but putting the same text on the same line again changes
  // nothing, so the final buffer is the same as after one run.
  EXPECT_EQ(buffer->text(), "unit A;\r\n/// <summary>New</summary>\r\ntype\r\n");
}

TEST_F(DocCommandsTest, AnEditTheBufferOutranIsRefusedAndSaidSo) {
  auto *buffer = ide.open_file("/p/A.pas", "unit A;\n/// Old\n");
  // The edit was computed for version 1 and covers the seven characters of "/// Old". Applied to
  // the text typed later, it would turn "/// Typed meanwhile" into "/// Newed meanwhile".
  provider->edit.DocumentChanges.push_back(
      {language_server_protocol::TVersionedTextDocumentIdentifier::Create("file:///p/A.pas", 1),
       {{TRange::Create(2, 0, 2, 7), "/// New"}}});
  // Keeps the request running past the threshold, because the typing happens inside the progress
  // callback.
  provider->delay = 300ms;
  auto commands = TDocCommands(
      provider, [](const TScopeDialogModel &) { return 0; },
      [&](const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &,
          const std::string &) {
        buffer->type_text("unit A;\n/// Typed meanwhile\n"); // the user types during the wait
        WaitQuietly(task);
      });
  commands.FormatDoc();
  EXPECT_EQ(buffer->text(), "unit A;\n/// Typed meanwhile\n");
  // The refusal is told once, in an error box, and the typed text above stays whole.
  ASSERT_EQ(ide.dialog_texts.size(), 1u);
  EXPECT_NE(ide.dialog_texts[0].find("The document changed while the request ran"),
            std::string::npos);
}

TEST_F(DocCommandsTest, FoldingTwiceKeepsTheBlocksFoldedAndUnfoldRestoresThem) {
  auto *buffer = ide.open_file("/p/A.pas", "unit A;");
  auto &control = buffer->view().control();
  // Three blocks can be folded, and the provider names the first two as comments. The folded set
  // holds the first line of a block.
  control.foldable = {{3, 5}, {9, 12}, {20, 22}};
  control.folded = {9}; // folded by hand already
  provider->ranges = {TRange::Create(3, 0, 5, 10), TRange::Create(9, 2, 12, 10)};
  auto commands = Commands(0);
  // A command that toggled would open block 9 on the first run and block 3 on the second. The set
  // has to be {3, 9} after both.
  for (int run = 0; run < 2; ++run) {
    commands.FoldDoc();
    EXPECT_EQ(control.folded, (std::set<int>{3, 9})) << run;
  }
  // One repaint for each run, even though the second run found everything folded already.
  EXPECT_EQ(buffer->view().repaints, 2);
  EXPECT_EQ(provider->documents[0], "file:///p/A.pas");
  control.folded.insert(20); // not a comment: unfolding leaves it
  commands.UnfoldDoc();
  // Block 9 is opened too, although it was folded by hand: unfolding goes by the comment ranges
  // and does not remember who folded them.
  EXPECT_EQ(control.folded, std::set<int>{20});
  // A file without comments: nothing changes.
  provider->ranges.clear();
  commands.UnfoldDoc();
  commands.FoldDoc();
  EXPECT_EQ(control.folded, std::set<int>{20});
}

TEST_F(DocCommandsTest, FoldWithoutAnEditorOrAfterItClosedDoesNothing) {
  auto commands = Commands(0);
  commands.FoldDoc(); // no editor: no request
  EXPECT_TRUE(provider->documents.empty());
  auto *buffer = ide.open_file("/p/A.pas", "unit A;");
  buffer->view().control().foldable = {{3, 5}};
  provider->ranges = {TRange::Create(3, 0, 5, 0)};
  provider->delay = 300ms;
  // A commands object of its own, since the fixture's progress callback cannot close a file.
  TDocCommands closing(
      provider, [](const TScopeDialogModel &) { return 0; },
      [&](const ITaskRef &task, const std::shared_ptr<ICancellationTokenSource> &,
          const std::string &) {
        // Closing inside the progress callback puts the loss of the view between the request and
        // its answer, so the command must not use the view it started from.
        ide.close_file("/p/A.pas"); // the view goes while the request runs
        WaitQuietly(task);
      });
  closing.FoldDoc();
  EXPECT_EQ(provider->documents.size(), 1u);
  EXPECT_EQ(ide.buffer("/p/A.pas"), nullptr);
}

TEST_F(DocCommandsTest, WithoutAServerTheCommandsSaySo) {
  // A null provider stands for the server that is not running. The progress callback is empty
  // because no request exists to wait for.
  TDocCommands commands(nullptr, [](const TScopeDialogModel &) { return 0; }, {});
  ide.open_file("/p/A.pas", "unit A;");
  commands.CheckDoc();
  EXPECT_EQ(Group().titles, std::vector<std::string>{"The Quillstone server is not running."});
  commands.FormatDoc();
  commands.FoldDoc();
  // Format and fold each add a box with the same text, hence two entries; the check wrote to its
  // message group and adds none.
  EXPECT_EQ(ide.dialog_texts, std::vector<std::string>(2, "The Quillstone server is not running."));
}

} // namespace
} // namespace quillstone::commands
