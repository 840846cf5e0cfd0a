// The workspace as the server hears it: the fake IDE plays the user, a scripted peer
// records every message the language client writes, the fake clock drives the debounce.
#include "fennick/workspace_sync.h"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/messages/notification_params.h"
#include "language_server_protocol/uri.h"
#include "scripted_peer.h"
#include "support/log.h"

namespace fennick::workspace_sync {
namespace {

using corvane::jsonrpc::MessageType;
using corvane::jsonrpc::TJsonRpcConnection;
using corvane::jsonrpc::Value;
using corvane::jsonrpc::testing::Eventually;
using corvane::jsonrpc::testing::ScriptedPeer;
using host::FileNotification;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TProjectInfo;
using nlohmann::json;
using testing::ProjectGroupSpec;
using testing::ProjectSpec;

// Tests what TWorkspaceSync tells a language server as projects and units open, change and close.
// The fake IDE raises the notifications, the sync describes groups and buffers through the two
// callbacks built here, and the language client writes the messages to a pipe. A recorder thread
// reads them at the far end into a list shared under a mutex. A test usually calls StartSync, acts
// on the IDE, then reads the list through Sent or its filters, using Clear to drop what its setup
// caused. Delays run on the fake clock, moved by ide.advance.
TWorkspaceDescriber Describer() {
  return {[](host::ProjectGroup *group) {
            TProjectGroupInfo info;
            info.Name = "Group";
            info.Uri = FilePathToUri(group->file_name());
            for (host::Project *project : group->projects()) {
              TProjectInfo p;
              p.Uri = FilePathToUri(project->file_name());
              info.Projects.push_back(p);
            }
            return info;
          },
          [](host::SourceEditor *editor) {
            return TTextDocumentItem{FilePathToUri(editor->file_name()), "pascal",
                                     corvane::utils::DateTimeToUnixUtc(editor->modified_time()),
                                     editor->text()};
          }};
}

// The main source has text because it opens together with its group, so these files also appear
// among the open buffers.
ProjectSpec Project(const std::string &name) {
  ProjectSpec spec;
  spec.file_name = "/p/" + name + ".dproj";
  spec.main_source = "/p/" + name + ".dpr";
  spec.main_source_text = "program " + name + ";";
  return spec;
}

// App is the active project at first, which is why switching to index 1 later selects Tool.
ProjectGroupSpec Group() { return {"/p/All.groupproj", {Project("App"), Project("Tool")}, 0}; }

class WorkspaceSyncTest : public ::testing::Test {
protected:
  WorkspaceSyncTest() {
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
    client = std::make_unique<TLanguageClient>(
        std::make_unique<TJsonRpcConnection>(peer.client_read_fd(), peer.client_write_fd()));
    client->StartListening();
    recorder = std::thread([this] {
      // Ends when the peer has no more frames, which happens once the client is gone. The read
      // itself is outside the lock, so a wait for input does not block the test's own access to
      // the list.
      while (auto body = peer.ReadFrame()) {
        std::lock_guard lock(mu);
        sent.push_back(json::parse(*body));
      }
    });
  }
  ~WorkspaceSyncTest() override {
    // The order matters. The sync holds a reference to the client and has to go first; destroying
    // the client ends the stream, and that lets the recorder leave its loop. Joining the recorder
    // before the client is gone would wait forever.
    sync.reset();
    client.reset();
    recorder.join();
    // An empty result means that every registered thread ended in time, so none runs on into the
    // next test.
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance()
                    .JoinAll(std::chrono::milliseconds(corvane::jsonrpc::testing::kPatienceMs))
                    .empty());
    kestrine::set_log_sink(nullptr);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
  }

  // Kept out of the constructor so that a test can open files first and see what Start announces
  // for them.
  void StartSync() {
    sync = std::make_unique<TWorkspaceSync>(*client, Describer());
    registration = sync->Start();
  }

  // What the peer has read once the connection has been quiet a moment; the sends of the
  // main thread are written by the time they return.
  std::vector<json> Sent(size_t at_least = 0) {
    // The outcome of the wait is not checked here. After a timeout the list is returned as it is,
    // and the caller's check of its size fails.
    Eventually([&] {
      std::lock_guard lock(mu);
      return sent.size() >= at_least;
    });
    // Leaves time for messages beyond the expected number, so that a check for an exact count also
    // notices one too many.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard lock(mu);
    return sent;
  }
  std::vector<std::string> Methods(size_t at_least = 0) {
    std::vector<std::string> out;
    for (const json &m : Sent(at_least))
      out.push_back(m["method"]);
    return out;
  }
  std::vector<json> OfMethod(const std::string &method, size_t at_least = 0) {
    std::vector<json> out;
    for (const json &m : Sent(at_least))
      if (m["method"] == method)
        out.push_back(m);
    return out;
  }
  void Clear() {
    // Waits for messages still on their way before emptying the list; otherwise they would turn up
    // in the next check.
    Sent();
    std::lock_guard lock(mu);
    sent.clear();
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  testing::FakeIde ide;
  // Declared before the client, which uses its descriptors, and so destroyed after it.
  ScriptedPeer peer;
  std::unique_ptr<TLanguageClient> client;
  std::unique_ptr<TWorkspaceSync> sync;
  host::DisposableRef registration;
  std::thread recorder;
  std::mutex mu;
  // Filled by the recorder thread and read by the test's thread, both while holding mu.
  std::vector<json> sent;
};

// Each name fits at most one of the three groups. A form file fits none, and "/p/pas" has no
// extension, so its ending alone must not count.
TEST(WorkspaceFiles, ExtensionsCountInAnyLetterCase) {
  struct Case {
    const char *file;
    bool document, group, project;
  } cases[] = {
      {"/p/U.pas", true, false, false},         {"/p/U.PAS", true, false, false},
      {"/p/P.Dpr", true, false, false},         {"/p/K.dpk", true, false, false},
      {"/p/I.INC", true, false, false},         {"/p/F.dfm", false, false, false},
      {"/p/All.GroupProj", false, true, false}, {"/p/A.dproj", false, false, true},
      {"/p/C.CPROJ", false, false, true},       {"/p/pas", false, false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsDocumentFile(c.file), c.document) << c.file;
    EXPECT_EQ(IsProjectGroupFile(c.file), c.group) << c.file;
    EXPECT_EQ(IsProjectFile(c.file), c.project) << c.file;
  }
}

TEST_F(WorkspaceSyncTest, OpeningAGroupAnnouncesItOnceAndUnitsAsTheyOpen) {
  StartSync();
  EXPECT_EQ(sync->State(), 0);
  ide.open_project_group(Group());
  EXPECT_EQ(sync->State(), 3);
  ide.open_file("/p/Unit1.pas", "unit Unit1;");
  auto methods = Methods(5);
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "corvane/workspace/didOpenProjectGroup"), 1);
  auto groups = OfMethod("corvane/workspace/didOpenProjectGroup");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["params"]["projectGroup"]["uri"], FilePathToUri("/p/All.groupproj"));
  EXPECT_EQ(groups[0]["params"]["projectGroup"]["projects"].size(), 2u);
  EXPECT_EQ(groups[0]["params"]["activeProject"]["uri"], FilePathToUri("/p/App.dproj"));
  auto opens = OfMethod("textDocument/didOpen");
  ASSERT_FALSE(opens.empty());
  // The last one is checked because the projects' main sources may have been announced before it.
  EXPECT_EQ(opens.back()["params"]["textDocument"]["uri"], FilePathToUri("/p/Unit1.pas"));
  EXPECT_EQ(opens.back()["params"]["textDocument"]["text"], "unit Unit1;");
  EXPECT_EQ(opens.back()["params"]["textDocument"]["languageId"], "pascal");
  EXPECT_EQ(
      sink->count_containing("FileNotification: NotifyCode: ofnFileOpened, FileName: /p/Unit1.pas"),
      1u);
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "corvane/workspace/didChangeProject"), 0);
}

// No group is opened by the user here. The IDE supplies one around the project, and the
// announcement must already contain that project rather than an empty group.
TEST_F(WorkspaceSyncTest, ASingleProjectIsAnnouncedOnceItsModuleHasOpened) {
  StartSync();
  ide.open_project(Project("Solo"), "/p/ProjectGroup1.groupproj");
  auto groups = OfMethod("corvane/workspace/didOpenProjectGroup", 1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["params"]["projectGroup"]["projects"].size(), 1u);
  EXPECT_EQ(groups[0]["params"]["activeProject"]["uri"], FilePathToUri("/p/Solo.dproj"));
  EXPECT_EQ(sync->State(), 3);
}

TEST_F(WorkspaceSyncTest, AProjectAddedToTheGroupAnnouncesTheGroupAgain) {
  StartSync();
  ide.open_project_group(Group());
  // Drops the first announcement, so the one counted below comes from the added project. It
  // carries the whole group again, now with three projects.
  Clear();
  ide.add_project(Project("Extra"));
  auto groups = OfMethod("corvane/workspace/didOpenProjectGroup", 1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]["params"]["projectGroup"]["projects"].size(), 3u);
}

TEST_F(WorkspaceSyncTest, SwitchingTheActiveProjectIsToldOnlyInsideTheGroup) {
  StartSync();
  ide.open_project_group(Group());
  Clear();
  ide.activate_project(1);
  // Names a project outside the group. Exactly one message is expected, so this notification must
  // cause none.
  ide.notify_file(FileNotification::ActiveProjectChanged, "/elsewhere/Other.dproj");
  auto sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "corvane/workspace/didChangeActiveProject");
  EXPECT_EQ(sent[0]["params"]["project"]["uri"], FilePathToUri("/p/Tool.dproj"));
}

TEST_F(WorkspaceSyncTest, TenEditsWithinTwoSecondsSendOneChangeTwoSecondsAfterTheLast) {
  StartSync();
  ide.open_project_group(Group());
  auto *unit = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  Clear();
  // The edits fall at 0, 200 and so on up to 1800 ms, and the loop ends at 2000. Each edit starts
  // the wait again, so the change is due at 3800: 1799 ms more reach 3799 with nothing sent, and
  // one more sends it.
  for (int i = 0; i < 10; ++i) {
    unit->type_text("unit Unit1; // " + std::to_string(i));
    ide.advance(200);
  }
  ide.advance(1799); // 1999 ms after the last edit
  EXPECT_TRUE(OfMethod("textDocument/didChange").empty());
  ide.advance(1);
  auto changes = OfMethod("textDocument/didChange", 1);
  ASSERT_EQ(changes.size(), 1u);
  const json &params = changes[0]["params"];
  EXPECT_EQ(params["textDocument"]["uri"], FilePathToUri("/p/Unit1.pas"));
  EXPECT_EQ(params["textDocument"]["version"],
            corvane::utils::DateTimeToUnixUtc(unit->modified_time()));
  ASSERT_EQ(params["contentChanges"].size(), 1u);
  // Without a range the text stands for the whole document. It is that of the last edit, so the
  // nine before it are not sent separately.
  EXPECT_EQ(params["contentChanges"][0]["range"], nullptr);
  EXPECT_EQ(params["contentChanges"][0]["rangeLength"], nullptr);
  EXPECT_EQ(params["contentChanges"][0]["text"], "unit Unit1; // 9");
  ide.advance(5000);
  EXPECT_EQ(OfMethod("textDocument/didChange").size(), 1u);
}

TEST_F(WorkspaceSyncTest, AnEditThenARequestSendsTheChangeFirstFromAnyThread) {
  StartSync();
  ide.open_project_group(Group());
  auto *unit = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  // Runs the same steps for a request made on the main thread and for one made on another thread.
  for (bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "request from a worker" : "request from the main thread");
    Clear();
    unit->type_text(worker ? "unit Unit1; // worker" : "unit Unit1; // main");
    // Any request would do here. What counts is that it passes through the client's connection,
    // where the pending change has to go out ahead of it.
    auto send = [&] {
      client->Connection().SendRequestAsync<corvane::jsonrpc::TVoid, corvane::jsonrpc::TVoid>(
          MessageType<language_server_protocol::messages::TShutdownRequestType>(), {});
    };
    if (worker) {
      std::atomic<bool> done{false};
      std::thread sender([&] {
        send();
        // Set before the wake-up, so the main thread finds the condition true when it looks again.
        done = true;
        corvane::threading::WakeMainThread();
      });
      // The main thread serves its queue while it waits, as the IDE's does.
      EXPECT_TRUE(ide.queued_main_thread().wait_until([&] { return done.load(); }, 10000));
      sender.join();
    } else {
      send();
    }
    // Only the edit and the request count: what opening the group sent may still arrive
    // after the log was cleared.
    std::vector<json> sent;
    Eventually([&] {
      sent.clear();
      for (const json &m : Sent())
        if (m["method"] == "textDocument/didChange" || m["method"] == "shutdown")
          sent.push_back(m);
      return sent.size() >= 2;
    });
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0]["method"], "textDocument/didChange");
    EXPECT_EQ(sent[0]["params"]["contentChanges"][0]["text"], unit->text());
    EXPECT_EQ(sent[1]["method"], "shutdown");
    ide.advance(3000); // the flush emptied the set: the timer sends nothing more
    EXPECT_EQ(OfMethod("textDocument/didChange").size(), 1u);
    // The peer answers, so the request's task ends.
    peer.Send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":null}})", sent[1]["id"].dump()));
  }
}

TEST_F(WorkspaceSyncTest, OnlyOpenDocumentsAreSentAsChanges) {
  StartSync();
  ide.open_project_group(Group());
  // The upper-case extension counts as a unit. The form and the project file are edited below as
  // well, but no change is sent for them.
  auto *upper = ide.open_file("/p/Upper.PAS", "unit Upper;");
  auto *form = ide.open_file("/p/Form1.dfm", "object Form1: TForm1 end");
  auto *project = ide.open_file("/p/App.dproj", "<Project/>");
  auto *gone = ide.open_file("/p/Gone.pas", "unit Gone;");
  Clear();
  upper->type_text("unit Upper; // edited");
  form->type_text("object Form1: TForm1 Caption = 'x' end");
  project->type_text("<Project Sdk=\"x\"/>");
  gone->type_text("unit Gone; // edited");
  // The didClose flushes first: the closing unit's last text goes before it.
  ide.close_file("/p/Gone.pas");
  auto sent = Sent(3);
  ASSERT_EQ(sent.size(), 3u);
  // Gone.pas is expected ahead of Upper.PAS although it was edited later.
  EXPECT_EQ(sent[0]["params"]["textDocument"]["uri"], FilePathToUri("/p/Gone.pas"));
  EXPECT_EQ(sent[1]["params"]["textDocument"]["uri"], FilePathToUri("/p/Upper.PAS"));
  EXPECT_EQ(sent[1]["params"]["contentChanges"][0]["text"], "unit Upper; // edited");
  EXPECT_EQ(sent[2]["method"], "textDocument/didClose");
  EXPECT_EQ(sent[2]["params"]["textDocument"]["uri"], FilePathToUri("/p/Gone.pas"));
  // A pending unit that is no longer open when the timer fires is skipped.
  Clear();
  // Reported directly, for a file that has no buffer, to put a name in the pending set that cannot
  // be found when the timer fires.
  sync->Modified("/p/Missing.pas");
  ide.advance(2000);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(ide.exceptions.empty());
}

TEST_F(WorkspaceSyncTest, StartAnnouncesTheGroupAndOpenUnitsButNoProjectSources) {
  ide.open_project_group(Group()); // App.dpr and Tool.dpr open with the group
  ide.open_file("/p/Unit1.pas", "unit Unit1;");
  ide.open_file("/p/Defs.inc", "{$DEFINE X}");
  ide.open_file("/p/Pkg.dpk", "package Pkg;");
  // Started after everything is open, so the messages come from Start itself and not from the
  // IDE's notifications.
  StartSync();
  EXPECT_EQ(sync->State(), 3);
  auto sent = Sent(3);
  // One group and two units. The sources of the two projects and the package are open as well but
  // are not announced.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["method"], "corvane/workspace/didOpenProjectGroup");
  EXPECT_EQ(sent[1]["params"]["textDocument"]["uri"], FilePathToUri("/p/Unit1.pas"));
  EXPECT_EQ(sent[2]["params"]["textDocument"]["uri"], FilePathToUri("/p/Defs.inc"));
  // Every buffer is watched, one notifier each.
  EXPECT_EQ(sync->NotifierCount(), 5u);
  EXPECT_EQ(ide.buffer("/p/App.dpr")->notifier_count(), 1u);
}

TEST_F(WorkspaceSyncTest, AClosedGroupStopsChangesAndAReopenedOneGetsTheBuffers) {
  StartSync();
  ide.open_project_group(Group());
  auto *unit = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  Clear();
  // The unit stays open, but its notifier is removed with the group, so the edit made below goes
  // unheard.
  ide.close_project_group();
  auto closed = OfMethod("corvane/workspace/didCloseProjectGroup", 1);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["params"]["projectGroup"]["uri"], FilePathToUri("/p/All.groupproj"));
  EXPECT_EQ(sync->NotifierCount(), 0u);
  EXPECT_EQ(unit->notifier_count(), 0u);
  unit->type_text("unit Unit1; // while closed");
  ide.advance(2000);
  EXPECT_TRUE(OfMethod("textDocument/didChange").empty());

  // Opened again: the unit that stayed open is sent with its buffer, and watched again.
  Clear();
  ide.open_project_group(Group());
  auto opens = OfMethod("textDocument/didOpen", 1);
  // Searched by URI, because the main sources may be announced in the same batch.
  auto unit_open = std::find_if(opens.begin(), opens.end(), [](const json &m) {
    return m["params"]["textDocument"]["uri"] == FilePathToUri("/p/Unit1.pas");
  });
  ASSERT_NE(unit_open, opens.end());
  // The edit made while the group was closed reaches the server here, as part of the full text and
  // not as a change.
  EXPECT_EQ((*unit_open)["params"]["textDocument"]["text"], "unit Unit1; // while closed");
  unit->type_text("unit Unit1; // after");
  ide.advance(2000);
  auto changes = OfMethod("textDocument/didChange", 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["params"]["contentChanges"][0]["text"], "unit Unit1; // after");
}

TEST_F(WorkspaceSyncTest, DisposingTheRegistrationRemovesTheIdeNotifier) {
  StartSync();
  // The sync object lives on, yet it no longer hears the IDE: opening a group sends nothing and
  // its state stays at 0.
  registration->Dispose();
  ide.open_project_group(Group());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(sync->State(), 0);
}

// Each thread sends forty messages whose path holds the thread's number and the message's own. The
// order between threads is left open; within one thread the numbers must arrive as sent.
TEST_F(WorkspaceSyncTest, EightThreadsSendingKeepEachThreadsOrder) {
  TOrderedSender sender(client->Connection(), nullptr);
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        sender.Send(
            MessageType<
                language_server_protocol::messages::TDidCloseTextDocumentNotificationType>(),
            Value::From(language_server_protocol::messages::TDidCloseTextDocumentParams{
                {FilePathToUri("/t" + std::to_string(t) + "/" + std::to_string(i))}}));
    });
  for (auto &thread : threads)
    thread.join();
  auto sent = Sent(kThreads * kEach);
  ASSERT_EQ(sent.size(), size_t(kThreads * kEach));
  // The next number expected from each thread. A lost, repeated or swapped message shows up as a
  // difference.
  std::vector<int> next(kThreads, 0);
  for (const json &m : sent) {
    std::string path = language_server_protocol::UriToFilePath(
        m["params"]["textDocument"]["uri"].get<std::string>());
    // For "/t3/17" the second slash is at 3, so one character from position 2 gives thread 3, and
    // the part after the last slash gives message 17.
    int t = std::stoi(path.substr(2, path.find('/', 1) - 2));
    int i = std::stoi(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(i, next[t]) << path;
    // Continues from the number that arrived, so one wrong message does not make all later ones of
    // its thread fail.
    next[t] = i + 1;
  }
}

} // namespace
} // namespace fennick::workspace_sync
