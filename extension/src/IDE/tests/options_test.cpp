// Settings.ini read at creation, written whole on each change, and the listeners of the
// changed section alone.
#include "quillstone/options.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "data_home.h"
#include "fennick/key_binding.h"

namespace quillstone::options {
namespace {

using fennick::keybinding::kAlt;
using fennick::keybinding::kCtrl;
using fennick::keybinding::kShift;
using testing::ReadFile;
using testing::WriteFile;

// Counts the calls of each section's listener.
struct Listener {
  void Changed(IOptionsProvider *sender) {
    ++calls;
    last_sender = sender;
  }
  int calls = 0;
  IOptionsProvider *last_sender = nullptr;
};

// Registers one listener per section. The events point at this object's own `log`, `shortcuts` and
// `update`, so it must not be copied or moved. `subs` is declared last and so released before the
// listeners.
struct Listened {
  explicit Listened(IOptionsProvider &options) {
    subs[0] = options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&log, &Listener::Changed));
    subs[1] = options.OnChanged(TOptionSection::osShortcuts,
                                TNotifyEvent::Of(&shortcuts, &Listener::Changed));
    subs[2] =
        options.OnChanged(TOptionSection::osUpdate, TNotifyEvent::Of(&update, &Listener::Changed));
  }
  std::array<int, 3> calls() const { return {log.calls, shortcuts.calls, update.calls}; }
  Listener log, shortcuts, update;
  fennick::host::DisposableRef subs[3];
};

TEST(QuillstoneOptions, ReadsTheFileWithDefaultsForWhatItCannotRead) {
  // The helpers start from a default object and set one part, so each case also checks that the
  // rest kept its defaults.
  auto level = [](TLogLevel l) {
    TQuillstoneOptions o;
    o.LogLevel = l;
    return o;
  };
  auto update = [](bool check, bool download) {
    TQuillstoneOptions o;
    o.Update = {check, download};
    return o;
  };
  // DocExplorer and CheckDoc are left at 0 because the last case gives them an empty and an
  // unreadable text. Code 116 is F5, and `^` in the text is another way to write Ctrl, so
  // "Shift+^F5" equals Ctrl+Shift+F5.
  TQuillstoneOptions keys;
  keys.Shortcuts = {.DocInspector = kCtrl | kShift | 'D',
                    .BuildDoc = kAlt | 120,
                    .FormatDoc = kCtrl | 'K',
                    .FoldDoc = kCtrl | 116,
                    .UnfoldDoc = kCtrl | kShift | 116};
  // The rows fix the reading rules: section, key and level names match in any case, with spaces
  // around them ignored; a number other than 0 is true (2 and -1); and text that is no number, or
  // empty, leaves the flag at its default of true.
  struct Case {
    const char *text; // null: no file
    TQuillstoneOptions expected;
  } cases[] = {
      {nullptr, {}},
      {"", {}},
      {"[Log]\r\nLevel=Verbose\r\n", {}},
      {"[Log]\nLevel=Debug\n", level(TLogLevel::Debug)},
      {"[log]\nlevel = trace \n", level(TLogLevel::Trace)},
      {"[Update]\nAutoCheck=2\nAutoDownload=0\n", update(true, false)},
      {"[Update]\nAutoCheck=0\nAutoDownload=-1\n", update(false, true)},
      {"[Update]\nAutoCheck=no\nAutoDownload=\n", {}},
      {"[Shortcuts]\nDocInspector=Shift+Ctrl+D\nDocExplorer=\nBuildDoc=Alt+F9\nCheckDoc=Nonsense\n"
       "FormatDoc=ctrl+k\nFoldDoc=^F5\nUnfoldDoc=Shift+^F5\n",
       keys},
  };
  for (const auto &c : cases) {
    testing::ScopedDataHome home;
    std::string file = home.base() + "Settings.ini";
    // An empty text still makes a file, unlike null, so an absent file and an empty one are both
    // covered.
    if (c.text)
      WriteFile(file, c.text);
    TQuillstoneOptionsProvider options(file);
    const TQuillstoneOptions &got = options.GetOptions();
    std::string what = c.text ? c.text : "(no file)";
    EXPECT_EQ(got.LogLevel, c.expected.LogLevel) << what;
    EXPECT_EQ(got.Shortcuts, c.expected.Shortcuts) << what;
    EXPECT_EQ(got.Update, c.expected.Update) << what;
    EXPECT_EQ(std::filesystem::exists(file), c.text != nullptr) << "reading made the file";
  }
}

TEST(QuillstoneOptions, AnEqualValueWritesNothingAndTellsNobody) {
  testing::ScopedDataHome home;
  std::string file = home.base() + "Settings.ini";
  TQuillstoneOptionsProvider options(file);
  Listened listened(options);
  options.SetLogLevel(TLogLevel::Off);
  options.SetShortcuts({});
  options.SetUpdateOptions({.AutoCheck = true, .AutoDownload = true});
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(listened.calls(), (std::array<int, 3>{0, 0, 0}));
}

TEST(QuillstoneOptions, AChangeWritesAllSectionsAndTellsItsSectionOnly) {
  testing::ScopedDataHome home;
  std::string file = home.base() + "Settings.ini";
  TQuillstoneOptionsProvider options(file);
  Listened listened(options);
  options.SetShortcuts({.DocInspector = kCtrl | kShift | 'D', .FoldDoc = kAlt | 0x70});
  EXPECT_EQ(listened.calls(), (std::array<int, 3>{0, 1, 0}));
  EXPECT_EQ(listened.shortcuts.last_sender, &options);
  EXPECT_EQ(options.GetOptions().Shortcuts.DocInspector, kCtrl | kShift | 'D');
  // The exact text fixes the format: CRLF line ends, sections in a set order, Shift before Ctrl,
  // and an empty value for a shortcut of 0. Log and Update are written though just Shortcuts was
  // set.
  EXPECT_EQ(ReadFile(file),
            "[Log]\r\nLevel=Off\r\n"
            "[Shortcuts]\r\nDocInspector=Shift+Ctrl+D\r\nDocExplorer=\r\nBuildDoc=\r\nCheckDoc=\r\n"
            "FormatDoc=\r\nFoldDoc=Alt+F1\r\nUnfoldDoc=\r\n"
            "[Update]\r\nAutoCheck=1\r\nAutoDownload=1\r\n");
  options.SetUpdateOptions({.AutoCheck = false, .AutoDownload = true});
  options.SetLogLevel(TLogLevel::Info);
  EXPECT_EQ(listened.calls(), (std::array<int, 3>{1, 1, 1}));
  // What was written reads back the same.
  TQuillstoneOptionsProvider again(file);
  EXPECT_EQ(again.GetOptions().LogLevel, TLogLevel::Info);
  EXPECT_EQ(again.GetOptions().Shortcuts, options.GetOptions().Shortcuts);
  EXPECT_EQ(again.GetOptions().Update, (TUpdateOptions{.AutoCheck = false, .AutoDownload = true}));
}

TEST(QuillstoneOptions, AWriteKeepsForeignSectionsAndNeverRereadsTheFile) {
  testing::ScopedDataHome home;
  std::string file = home.base() + "Settings.ini";
  WriteFile(file, "; by hand\r\n[Log]\r\nLevel=Warn\r\nColour=blue\r\n[Window]\r\nLeft=10\r\n");
  TQuillstoneOptionsProvider options(file);
  // From here memory says Warn and the disk says Trace. The next write puts Warn back, because the
  // provider writes the level it holds and does not take over the file's.
  WriteFile(file, "[Log]\r\nLevel=Trace\r\n[Window]\r\nLeft=10\r\n"); // edited while the IDE runs
  options.SetUpdateOptions({.AutoCheck = false, .AutoDownload = false});
  EXPECT_EQ(options.GetOptions().LogLevel, TLogLevel::Warn);
  std::string text = ReadFile(file);
  // Both texts hold the same [Window] section, so this shows that it survives but not which of the
  // two it was taken from.
  EXPECT_NE(text.find("[Window]\r\nLeft=10\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Level=Warn\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("AutoCheck=0\r\nAutoDownload=0\r\n"), std::string::npos) << text;
}

TEST(QuillstoneOptions, TheFileIsReplacedWholeNotRewrittenInPlace) {
  testing::ScopedDataHome home;
  std::string file = home.base() + "Settings.ini";
  WriteFile(file, "[Log]\r\nLevel=Warn\r\n");
  std::filesystem::path old_name = home.root() / "old.ini";
  // A second name for the same file data. Writing in place would show through old.ini, while
  // putting a new file under the name Settings.ini leaves it with Level=Warn. It sits in root() so
  // that the count over base() below does not include it.
  std::filesystem::create_hard_link(file, old_name); // sees the old file's content
  TQuillstoneOptionsProvider options(file);
  options.SetLogLevel(TLogLevel::Error);
  EXPECT_EQ(ReadFile(old_name), "[Log]\r\nLevel=Warn\r\n");
  EXPECT_NE(ReadFile(file).find("Level=Error"), std::string::npos);
  size_t entries = 0;
  for (auto &entry : std::filesystem::directory_iterator(home.base()))
    entries += entry.path() != file;
  EXPECT_EQ(entries, 0u) << "a temporary file was left";
}

TEST(QuillstoneOptions, AFolderThatCannotBeMadeRaisesAndTellsNobody) {
  testing::ScopedDataHome home;
  // A plain file where a folder is needed makes creating blocked/6.0 fail whatever the user's
  // permissions are.
  WriteFile(home.root() / "blocked", "a file where the folder should be");
  std::string folder = (home.root() / "blocked" / "6.0").string();
  TQuillstoneOptionsProvider options(folder + "/Settings.ini");
  Listened listened(options);
  try {
    options.SetLogLevel(TLogLevel::Debug);
    ADD_FAILURE() << "no error";
  } catch (const corvane::EInOutError &e) {
    EXPECT_STREQ(e.what(), ("Cannot access or create the path: \"" + folder + "\"").c_str());
  }
  // Shows the order inside the setter: the value is stored before the file is written, and
  // listeners are told after it. The throw comes from the middle step.
  EXPECT_EQ(listened.calls(), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(options.GetOptions().LogLevel, TLogLevel::Debug); // stored all the same
}

TEST(QuillstoneOptions, DisposingRemovesOneEqualRegistration) {
  testing::ScopedDataHome home;
  TQuillstoneOptionsProvider options(home.base() + "Settings.ini");
  Listener twice, other;
  // The first two registrations have the same object and method, so they are equal, yet they count
  // separately: one change calls `twice` two times.
  auto first =
      options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&twice, &Listener::Changed));
  auto second =
      options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&twice, &Listener::Changed));
  auto third =
      options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&other, &Listener::Changed));
  // The total for `twice` after each change is 2 at Error, 3 at Warn with one registration left, 4
  // at Info, and still 4 at Debug once both are gone. `other` hears all four changes.
  options.SetLogLevel(TLogLevel::Error);
  EXPECT_EQ(twice.calls, 2);
  first->Dispose();
  options.SetLogLevel(TLogLevel::Warn);
  EXPECT_EQ(twice.calls, 3); // still once per change
  first->Dispose();          // again: the second registration stays
  options.SetLogLevel(TLogLevel::Info);
  EXPECT_EQ(twice.calls, 4);
  second->Dispose();
  options.SetLogLevel(TLogLevel::Debug);
  EXPECT_EQ(twice.calls, 4);
  EXPECT_EQ(other.calls, 4);
}

TEST(QuillstoneOptions, ListenersRunInTheOrderTheyRegistered) {
  testing::ScopedDataHome home;
  TQuillstoneOptionsProvider options(home.base() + "Settings.ini");
  std::vector<int> order;
  // All three share one `order` vector and add their own id, so the sequence of calls can be read
  // from it.
  struct Recorder {
    void Changed(IOptionsProvider *) { order->push_back(id); }
    std::vector<int> *order;
    int id;
  } a{&order, 1}, b{&order, 2}, c{&order, 3};
  auto sa = options.OnChanged(TOptionSection::osUpdate, TNotifyEvent::Of(&a, &Recorder::Changed));
  auto sb = options.OnChanged(TOptionSection::osUpdate, TNotifyEvent::Of(&b, &Recorder::Changed));
  auto sc = options.OnChanged(TOptionSection::osUpdate, TNotifyEvent::Of(&c, &Recorder::Changed));
  options.SetUpdateOptions({.AutoCheck = false});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QuillstoneOptions, AListenerRemovedDuringANotificationIsNotCalled) {
  testing::ScopedDataHome home;
  TQuillstoneOptionsProvider options(home.base() + "Settings.ini");
  // The first listener removes the second (whose object may then be gone) and adds a
  // third.
  Listener removed, added;
  fennick::host::DisposableRef removed_sub, added_sub;
  // Reaches the handles through pointers because `removed_sub` is still null when the object is
  // built and is filled in before the first change. It has to register first: listeners run in
  // registration order, and it must act before `removed` is reached.
  struct Remover {
    void Changed(IOptionsProvider *sender) {
      ++calls;
      (*removed_sub)->Dispose();
      *added_sub =
          sender->OnChanged(TOptionSection::osLog, TNotifyEvent::Of(added, &Listener::Changed));
    }
    fennick::host::DisposableRef *removed_sub, *added_sub;
    Listener *added;
    int calls = 0;
  } remover{&removed_sub, &added_sub, &added};
  auto remover_sub =
      options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&remover, &Remover::Changed));
  removed_sub =
      options.OnChanged(TOptionSection::osLog, TNotifyEvent::Of(&removed, &Listener::Changed));
  options.SetLogLevel(TLogLevel::Error);
  EXPECT_EQ(remover.calls, 1);
  EXPECT_EQ(removed.calls, 0);
  EXPECT_EQ(added.calls, 0); // added during the notification: it hears the next one
  // Without this the second change would run Remover again, disposing `removed_sub` a second time
  // and registering `added` once more.
  remover_sub->Dispose();
  options.SetLogLevel(TLogLevel::Warn);
  EXPECT_EQ(removed.calls, 0);
  EXPECT_EQ(added.calls, 1);
}

// Names match in any case but as whole words: "Warning" is not taken for Warn. Off is both a name
// of its own and the answer for unknown or empty text.
TEST(ParseLogLevel, KnowsTheSixNames) {
  EXPECT_EQ(ParseLogLevel("Off"), TLogLevel::Off);
  EXPECT_EQ(ParseLogLevel("Error"), TLogLevel::Error);
  EXPECT_EQ(ParseLogLevel("warn"), TLogLevel::Warn);
  EXPECT_EQ(ParseLogLevel("INFO"), TLogLevel::Info);
  EXPECT_EQ(ParseLogLevel("Debug"), TLogLevel::Debug);
  EXPECT_EQ(ParseLogLevel("Trace"), TLogLevel::Trace);
  EXPECT_EQ(ParseLogLevel("Verbose"), TLogLevel::Off);
  EXPECT_EQ(ParseLogLevel("Warning"), TLogLevel::Off);
  EXPECT_EQ(ParseLogLevel(""), TLogLevel::Off);
}

} // namespace
} // namespace quillstone::options
