// The update manager's rules on a fake clock, timer, service and windows: the schedule's
// timer and its back-off, the reminders kept in the schedule file across restarts, the
// manual check, the download and the Install rule.
#include <fstream>

#include "corvane/ini_file.h"
#include "corvane/update/update_texts.h"
#include "update_fakes.h"

namespace corvane::update::testing {
namespace {

using language_server_protocol::TUpdateCheckMode;

// Timer intervals are in milliseconds.
constexpr uint32_t kMinute = 60000;

// Without a version the answer has no MinorUpdate, which the manager takes as "up to date".
TUpdateCheckResponse Answer(std::optional<std::string> version = std::nullopt) {
  TUpdateCheckResponse r;
  r.AppName = "Quillstone";
  r.CurrentVersion = "6.1.0.0";
  if (version) {
    TUpdateInfo u;
    u.Version = *version;
    u.FileName = "Setup.exe";
    u.FileSize = 17;
    u.Checksum = "00";
    r.MinorUpdate = u;
  }
  return r;
}

// Runs the manager against fakes, with the test's own thread as the main thread. Results arrive as
// calls posted to main and take effect only when the test serves them, so the state between two
// steps is fixed.
class UpdateManagerTest : public ::testing::Test {
protected:
  UpdateManagerTest() { threading::SetMainThread(&main); }
  ~UpdateManagerTest() override {
    // The order matters. The manager goes first so that late results find no one to tell; failing
    // the open requests then releases the task threads blocked on them, and only after that can
    // they be joined. The main thread is unregistered last because those threads may still post to
    // it.
    manager.reset();
    service.FailTheRest();
    EXPECT_TRUE(JoinTaskThreads(main));
    threading::SetMainThread(nullptr);
  }

  // Calling it again acts as a restart of the program: the old manager and its windows are gone,
  // while clock, service, records and schedule file carry over. The timer pointer is replaced as
  // well, since the old timer belonged to the old manager. Start is left to the test.
  TUpdateManager &Make(TUpdateManagerOptions options = {}) {
    manager.reset();
    auto fake = std::make_unique<FakeTimer>();
    timer = fake.get();
    manager = std::make_unique<TUpdateManager>(
        service, ui,
        TUpdateManagerSetup{.UpdatesDir = updates.string(),
                            .ScheduleFile = schedule_file.string(),
                            .Timer = std::move(fake),
                            .TimeSource = &clock,
                            .OpenFolder = [this](const std::string &f) { opened.push_back(f); }});
    manager->ApplyOptions(options);
    return *manager;
  }

  // Answers the latest check and waits until the manager has handled it.
  void AnswerCheck(const TUpdateCheckResponse &response) {
    // Setting the answer wakes the task's thread, which posts one call to the main thread; Serve
    // runs it, so the manager is done with the answer when this returns.
    service.check_answers.back()->Answer(response);
    ASSERT_TRUE(main.Serve());
  }
  void FailCheck(const std::string &text) {
    service.check_answers.back()->Fail(text);
    ASSERT_TRUE(main.Serve());
  }

  std::string ScheduleText() {
    // Read as binary so that the line ends can be checked byte for byte.
    std::ifstream in(schedule_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are destroyed in reverse order, so the main thread, declared first, outlives
  // everything that may use it.
  CountingMainThread main;
  ScratchDir dir;
  fs::path updates = dir.path() / "Updates";
  fs::path schedule_file = dir.path() / "UpdateSchedule.ini";
  FakeClock clock{EncodeDateTime(2026, 12, 19, 14, 0, 0)};
  FakeService service;
  FakeUi ui;
  FakeTimer *timer = nullptr; // owned by the manager
  std::vector<std::string> opened;
  std::unique_ptr<TUpdateManager> manager;
};

TEST_F(UpdateManagerTest, FirstCheckFiveMinutesAfterStartThenFailuresBackOffToTwoHours) {
  Make({.AutoCheck = true, .AutoDownload = false});
  EXPECT_FALSE(timer->GetEnabled());
  EXPECT_FALSE(timer->Tick()); // nothing before Start
  manager->Start();
  EXPECT_TRUE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), kFirstCheckDelayMs);

  // Each failed automatic check doubles the wait, never beyond two hours, and says nothing.
  for (uint32_t minutes : {10u, 20u, 40u, 80u, 120u, 120u}) {
    // The start is five minutes, so the first failure gives 10, then 20, 40 and 80; the next
    // doubling would be 160 and is cut to 120, where the sixth failure stays.
    SCOPED_TRACE(minutes);
    ASSERT_TRUE(timer->Tick());
    EXPECT_FALSE(timer->GetEnabled()) << "the timer is off while a check runs";
    FailCheck("The update service did not answer");
    EXPECT_TRUE(timer->GetEnabled());
    EXPECT_EQ(timer->GetInterval(), minutes * kMinute);
  }
  EXPECT_TRUE(ui.record.messages.empty());
  ASSERT_EQ(service.checks.size(), 6u);
  EXPECT_EQ(service.checks[0].Mode, TUpdateCheckMode::Auto);
  EXPECT_FALSE(service.checks[0].AutoDownload);
  EXPECT_EQ(service.checks[0].UpdatesDir, updates.string());
  EXPECT_TRUE(fs::is_directory(updates)) << "the updates folder is made before the check";

  // A check with a result sets two hours; one that finds nothing keeps the timer going.
  ASSERT_TRUE(timer->Tick());
  AnswerCheck(Answer());
  EXPECT_TRUE(timer->GetEnabled());
  // A successful answer ends the back-off: the interval is the normal one again, not a doubled
  // one.
  EXPECT_EQ(timer->GetInterval(), kCheckIntervalMs);
  EXPECT_TRUE(ui.record.messages.empty()) << "an automatic check is silent";

  // An update found: the window shows and the timer stays off.
  ASSERT_TRUE(timer->Tick());
  AnswerCheck(Answer("6.2.0.0"));
  // No automatic check may run while the user has an offer to answer.
  EXPECT_FALSE(timer->GetEnabled());
  ASSERT_EQ(ui.record.shown.size(), 1u);
  EXPECT_EQ(ui.record.shown[0].MinorUpdate->Version, "6.2.0.0");
}

TEST_F(UpdateManagerTest, ManualCheckShowsItsFailureOrTheUpToDateMessage) {
  Make();
  manager->CheckNow();
  ASSERT_EQ(service.checks.size(), 1u);
  EXPECT_EQ(service.checks[0].Mode, TUpdateCheckMode::Manual);
  EXPECT_TRUE(service.checks[0].AutoDownload);
  FailCheck("Failed to reach the update service");
  EXPECT_EQ(ui.record.messages, std::vector<std::string>{"Failed to reach the update service"});
  // Start was never called here, so it is the end of the manual check that turns the timer on. The
  // interval is the normal one: a manual failure doesn't enter the back-off.
  EXPECT_TRUE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), kCheckIntervalMs);

  manager->CheckNow();
  AnswerCheck(Answer());
  ASSERT_EQ(ui.record.messages.size(), 2u);
  EXPECT_EQ(ui.record.messages[1], "Quillstone (Version 6.1.0.0) is up to date.");
  EXPECT_TRUE(timer->GetEnabled());
  EXPECT_EQ(ui.record.shown.size(), 0u);
}

TEST_F(UpdateManagerTest, AutoCheckOffSendsNoAutomaticCheckButAManualOneWorks) {
  Make({.AutoCheck = false, .AutoDownload = true});
  manager->Start();
  // The ticks are accepted and the timer stays on, but none sends a request; the option is looked
  // at on each tick rather than by stopping the timer.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(timer->Tick());
  EXPECT_TRUE(service.checks.empty()) << "nothing may reach the server, which could download";
  EXPECT_TRUE(timer->GetEnabled());

  manager->CheckNow();
  ASSERT_EQ(service.checks.size(), 1u);
  EXPECT_EQ(service.checks[0].Mode, TUpdateCheckMode::Manual);
  AnswerCheck(Answer("6.2.0.0"));
  EXPECT_EQ(ui.record.shown.size(), 1u);

  // Turned on again, the timer's next tick checks.
  ui.update_window->Close(TUpdateAction::RemindLater);
  manager->ApplyOptions({.AutoCheck = true});
  manager->Start();
  ASSERT_TRUE(timer->Tick());
  EXPECT_EQ(service.checks.size(), 2u);
}

// Each row is one start of the IDE: a check at `day` finds `version`; when shown, the
// user puts it off and the next reminder is `next_days` later (the schedule file carries
// it over to the next start).
struct RemindRow {
  double day;
  const char *version;
  bool shown;
  int next_days; // after "Remind Me Later"; unused when not shown
  int count;
};

TEST_F(UpdateManagerTest, RemindersGrowAcrossRestartsAndANewerVersionShowsAtOnce) {
  // Days are added straight to the clock's value, so every row counts from the same start and not
  // from the row before.
  const TDateTime start = clock.Now();
  const RemindRow rows[] = {
      {0, "6.2.0.0", true, 3, 1},   {2.9, "6.2.0.0", false, 0, 1}, {3, "6.2.0.0", true, 7, 2},
      {9, "6.2.0.0", false, 0, 2},  {10, "6.2.0.0", true, 10, 3},  {20, "6.2.0.0", true, 10, 3},
      {21, "6.3.0.0", true, 10, 3},
  };
  for (const RemindRow &row : rows) {
    SCOPED_TRACE(::testing::Message() << "day " << row.day << " " << row.version);
    clock.Set(start + row.day);
    // A new manager for each row, so what it knows of earlier reminders can only come from the
    // schedule file.
    Make();
    manager->Start();
    ASSERT_TRUE(timer->Tick());
    // The record of shown windows runs on through all rows, so the test compares with the number
    // before this answer.
    size_t shown = ui.record.shown.size();
    AnswerCheck(Answer(row.version));
    ASSERT_EQ(ui.record.shown.size(), shown + (row.shown ? 1 : 0));
    // The timer is off once an update is found, even when its reminder isn't due and no window
    // shows.
    EXPECT_FALSE(timer->GetEnabled());
    if (!row.shown)
      continue;
    ui.update_window->Close(); // the close box: "Remind Me Later"
    const TUpdateSchedule &s = manager->Schedule();
    EXPECT_EQ(s.LastRemindedVersion, row.version);
    EXPECT_EQ(s.RemindCount, row.count);
    EXPECT_EQ(FormatScheduleTime(s.NextCheckTime),
              FormatScheduleTime(start + row.day + row.next_days));
    // Putting the update off must write the file at once, as the next row starts from it.
    EXPECT_EQ(ReadUpdateSchedule(schedule_file.string()), s);
  }
}

TEST_F(UpdateManagerTest, ManualCheckShowsAPutOffVersionAndResetsTheScheduleInMemory) {
  // Sets up a version put off for ten more days with the count at its limit, which an automatic
  // check would keep quiet about.
  WriteUpdateSchedule(schedule_file.string(),
                      {clock.Now(), clock.Now() + 10, "6.2.0.0", kMaxRemindCount});
  Make();
  manager->CheckNow();
  // CheckNow resets the schedule before any answer has come, leaving only the current time in it.
  EXPECT_EQ(manager->Schedule(), (TUpdateSchedule{clock.Now(), 0, "", 0}));
  EXPECT_EQ(ReadUpdateSchedule(schedule_file.string()).RemindCount, 3) << "not written yet";
  AnswerCheck(Answer("6.2.0.0"));
  EXPECT_EQ(ui.record.shown.size(), 1u);
}

TEST_F(UpdateManagerTest, ACheckWhileAWindowShowsBringsItForward) {
  Make();
  manager->CheckNow();
  AnswerCheck(Answer("6.2.0.0"));
  manager->CheckNow();
  EXPECT_EQ(ui.record.update_window_fronts, 1);
  // The second call sent no request; the window already showing was its whole effect.
  EXPECT_EQ(service.checks.size(), 1u);

  ui.update_window->Close(TUpdateAction::Download);
  ASSERT_TRUE(ui.download_window && ui.download_window->showing);
  manager->CheckNow();
  EXPECT_EQ(ui.record.download_window_fronts, 1);
  EXPECT_EQ(service.checks.size(), 1u);

  // The reused update window shows the next answer.
  ui.download_window->Cancel();
  manager->CheckNow();
  service.check_answers.back()->Answer(Answer("6.3.0.0"));
  // The cancelled download may post its own end first: wait for the answer's window.
  ASSERT_TRUE(main.wait_until([&] { return ui.record.shown.size() >= 2; }, 10000));
  ASSERT_EQ(ui.record.shown.size(), 2u);
  EXPECT_EQ(ui.record.shown[1].MinorUpdate->Version, "6.3.0.0");
  // Still one update window and one download window: the manager shows the existing ones again
  // instead of making new ones.
  EXPECT_EQ(ui.record.live_windows, 2);
}

TEST_F(UpdateManagerTest, DownloadCompletesFailsOrIsCancelled) {
  Make();
  manager->CheckNow();
  AnswerCheck(Answer("6.2.0.0"));
  // Moves the clock a day on, so the time found in the file below can only come from the download
  // and not from the earlier check.
  clock.Set(clock.Now() + 1);
  ui.update_window->Close(TUpdateAction::Download);
  ASSERT_EQ(service.downloads.size(), 1u);
  EXPECT_EQ(service.downloads[0].UpdatesDir, updates.string());
  EXPECT_EQ(service.downloads[0].Update.Version, "6.2.0.0");
  EXPECT_EQ(ui.record.download_captions, std::vector<std::string>{"Quillstone Update"});
  EXPECT_EQ(ReadUpdateSchedule(schedule_file.string()), (TUpdateSchedule{clock.Now(), 0, "", 0}))
      << "the download resets the schedule on disk";
  // A next check time of 0 is written as an empty value, and lines end in CR LF.
  EXPECT_NE(ScheduleText().find("NextCheckTime=\r\n"), std::string::npos) << ScheduleText();

  std::string installer = (updates / "Setup.exe").string();
  std::ofstream(installer) << "MZ";
  service.download_answers[0]->Answer({installer});
  ASSERT_TRUE(main.Serve());
  EXPECT_EQ(ui.record.download_ends, std::vector<std::string>{"completed " + installer});
  ui.download_window->install(ui.download_window->installer);
  EXPECT_EQ(opened, std::vector<std::string>{updates.string()}) << "its folder, never the file";

  // A failed download says so; a cancelled one says nothing more.
  ui.download_window->showing = false;
  ui.update_window->ShowResponse(Answer("6.2.0.0"));
  ui.update_window->Close(TUpdateAction::Download);
  service.download_answers[1]->Fail("Checksum mismatch");
  ASSERT_TRUE(main.Serve());
  // The window gets a fixed text, not the service's "Checksum mismatch"; the leading "failed" is
  // added by the fake.
  EXPECT_EQ(ui.record.download_ends.back(), "failed Failed to download update");

  ui.download_window->showing = false;
  ui.update_window->ShowResponse(Answer("6.2.0.0"));
  ui.update_window->Close(TUpdateAction::Download);
  ui.download_window->Cancel();
  EXPECT_TRUE(service.download_tokens[2].IsCancellationRequested());
  service.download_answers[2]->Fail("Request cancelled");
  // The cancelled task still posts its end, so there is one call to serve, but the window isn't
  // told: the list keeps its two earlier entries.
  ASSERT_TRUE(main.Serve());
  EXPECT_EQ(ui.record.download_ends.size(), 2u);
}

TEST_F(UpdateManagerTest, InstallOpensTheFolderOfAnInstallerInsideTheUpdatesFolderOnly) {
  fs::create_directories(updates);
  std::string inside = (updates / "Setup.exe").string();
  std::string outside = (dir.path() / "Setup.exe").string();
  std::ofstream(inside) << "MZ";
  std::ofstream(outside) << "MZ";
  Make();

  TUpdateCheckResponse ready = Answer("6.2.0.0");
  // The response calls this installer verified, yet the manager checks the location again before
  // it opens anything.
  ready.VerifiedInstallerPath = outside;
  manager->HandleUpdateAction(ready, TUpdateAction::Install);
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui.record.messages.size(), 1u);
  EXPECT_NE(ui.record.messages[0].find(outside), std::string::npos) << ui.record.messages[0];
  EXPECT_NE(ui.record.messages[0].find("not inside the updates folder"), std::string::npos);

  ready.VerifiedInstallerPath = inside;
  manager->HandleUpdateAction(ready, TUpdateAction::Install);
  EXPECT_EQ(opened, std::vector<std::string>{updates.string()});
  // Install resets the schedule on disk just as a download does.
  EXPECT_EQ(ReadUpdateSchedule(schedule_file.string()), (TUpdateSchedule{clock.Now(), 0, "", 0}));

  // The download window's Install goes by the same rule.
  manager->HandleUpdateAction(Answer("6.2.0.0"), TUpdateAction::Download);
  ui.download_window->install(outside);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(ui.record.messages.size(), 2u);
}

TEST_F(UpdateManagerTest, AnAnswerWithoutAnUpdateIgnoresTheWindowsAnswer) {
  Make();
  manager->HandleUpdateAction(Answer(), TUpdateAction::Download);
  manager->HandleUpdateAction(Answer(), TUpdateAction::RemindLater);
  EXPECT_TRUE(service.downloads.empty());
  // No file means that the reminder wasn't stored either, so a later update isn't put off by
  // mistake.
  EXPECT_FALSE(fs::exists(schedule_file));
}

TEST_F(UpdateManagerTest, FreeingTheManagerFreesItsWindowsAndDropsLateResults) {
  Make();
  manager->CheckNow();
  AnswerCheck(Answer("6.2.0.0"));
  ui.update_window->Close(TUpdateAction::Download);
  auto token = service.download_tokens[0];
  ui.update_window->ShowResponse(Answer("6.2.0.0")); // shown again beside the download
  // The flags are cleared by hand so that the next CheckNow sends a request instead of bringing a
  // window forward. That leaves a check and a download open at once when the manager goes.
  ui.download_window->showing = false;
  ui.update_window->showing = false;
  manager->CheckNow(); // still under way when the server goes
  EXPECT_EQ(ui.record.live_windows, 2);

  manager.reset();
  EXPECT_EQ(ui.record.live_windows, 0);
  EXPECT_TRUE(token.IsCancellationRequested()) << "nothing is left to show the download";
  // Both answers must still be given, or their task threads would wait forever and the join would
  // fail. The manager they were meant for is gone, so they must change nothing.
  service.check_answers.back()->Answer(Answer("6.3.0.0"));
  service.download_answers[0]->Answer({"/nowhere"});
  EXPECT_TRUE(JoinTaskThreads(main));
  EXPECT_EQ(ui.record.shown.size(), 2u);
  EXPECT_EQ(ui.record.download_ends.size(), 0u);
}

TEST_F(UpdateManagerTest, AScheduleFileThatCannotBeReadStartsEmpty) {
  fs::create_directories(schedule_file); // a folder where the file should be
  Make();
  EXPECT_EQ(manager->Schedule(), TUpdateSchedule{});
}

} // namespace
} // namespace corvane::update::testing
