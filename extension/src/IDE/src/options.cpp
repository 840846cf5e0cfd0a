/*
 * Keeps the options in memory, loads them from an ini file at construction and writes them back on
 * every change. Each setter ignores an equal value; otherwise it stores the new one, saves the
 * file and then notifies the listeners of that section. Listeners live in a shared block that
 * registrations refer to only weakly, so a registration may be disposed after the provider is
 * gone.
 */
#include "quillstone/options.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "corvane/file_utils.h"
#include "corvane/ini_file.h"
#include "fennick/disposing.h"
#include "fennick/key_binding.h"
#include "support/ascii.h"

namespace quillstone::options {

using fennick::keybinding::ShortCutToText;
using fennick::keybinding::TextToShortCut;

namespace {

constexpr std::string_view kLogSection = "Log";
constexpr std::string_view kShortcutsSection = "Shortcuts";
constexpr std::string_view kUpdateSection = "Update";

// The keys of the Shortcuts section in the order they are written.
struct ShortcutKey {
  std::string_view key;
  ShortCut TShortcutOptions::*field;
};
// Read and Save both walk this table, so a shortcut added here is loaded and stored without
// further code. Renaming a key loses the value users have stored under the old one.
constexpr ShortcutKey kShortcutKeys[] = {
    {"DocInspector", &TShortcutOptions::DocInspector},
    {"DocExplorer", &TShortcutOptions::DocExplorer},
    {"BuildDoc", &TShortcutOptions::BuildDoc},
    {"CheckDoc", &TShortcutOptions::CheckDoc},
    {"FormatDoc", &TShortcutOptions::FormatDoc},
    {"FoldDoc", &TShortcutOptions::FoldDoc},
    {"UnfoldDoc", &TShortcutOptions::UnfoldDoc},
};

// Any integer other than 0 counts as true; the fallback passes through the same conversion as 1 or
// 0.
bool ReadBool(const corvane::ini::TMemIniFile &ini, std::string_view section, std::string_view key,
              bool fallback) {
  return ini.ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

TQuillstoneOptions Read(const std::string &file) {
  TQuillstoneOptions options;
  std::error_code ec;
  // Without a file the defaults of TQuillstoneOptions apply unchanged.
  if (!std::filesystem::exists(file, ec))
    return options;
  corvane::ini::TMemIniFile ini(file);
  options.LogLevel = ParseLogLevel(ini.ReadString(kLogSection, "Level", "Off"));
  for (const ShortcutKey &k : kShortcutKeys)
    options.Shortcuts.*k.field = TextToShortCut(ini.ReadString(kShortcutsSection, k.key, ""));
  options.Update.AutoCheck = ReadBool(ini, kUpdateSection, "AutoCheck", true);
  options.Update.AutoDownload = ReadBool(ini, kUpdateSection, "AutoDownload", true);
  return options;
}

} // namespace

// The case of the name does not matter, and an unknown name gives Off, so a misspelt level in the
// file turns logging off instead of failing.
TLogLevel ParseLogLevel(std::string_view name) {
  for (TLogLevel level : {TLogLevel::Off, TLogLevel::Error, TLogLevel::Warn, TLogLevel::Info,
                          TLogLevel::Debug, TLogLevel::Trace})
    if (kestrine::ascii_iequals(name, corvane::log::LogLevelName(level)))
      return level;
  return TLogLevel::Off;
}

// Members are initialised in the order of their declaration, so settings_file_ must be declared
// before options_, which is read from it.
TQuillstoneOptionsProvider::TQuillstoneOptionsProvider(std::string settings_file)
    : settings_file_(std::move(settings_file)), options_(Read(settings_file_)) {}

// The new value is stored before Notify, because listeners read it back through the options, as
// the key bindings do.
void TQuillstoneOptionsProvider::SetShortcuts(const TShortcutOptions &value) {
  if (value == options_.Shortcuts)
    return;
  options_.Shortcuts = value;
  Save();
  Notify(TOptionSection::osShortcuts);
}

void TQuillstoneOptionsProvider::SetUpdateOptions(const TUpdateOptions &value) {
  if (value == options_.Update)
    return;
  options_.Update = value;
  Save();
  Notify(TOptionSection::osUpdate);
}

void TQuillstoneOptionsProvider::SetLogLevel(TLogLevel value) {
  if (value == options_.LogLevel)
    return;
  options_.LogLevel = value;
  Save();
  Notify(TOptionSection::osLog);
}

// Writes all sections, not just the changed one. The folder is created first, since on a first run
// it may not exist, and nothing is complete until UpdateFile.
void TQuillstoneOptionsProvider::Save() const {
  std::string folder = std::filesystem::path(settings_file_).parent_path().string();
  if (!folder.empty())
    corvane::utils::ForceDirectoriesOrRaise(folder);
  corvane::ini::TMemIniFile ini(settings_file_);
  ini.WriteString(kLogSection, "Level", corvane::log::LogLevelName(options_.LogLevel));
  for (const ShortcutKey &k : kShortcutKeys)
    ini.WriteString(kShortcutsSection, k.key, ShortCutToText(options_.Shortcuts.*k.field));
  ini.WriteString(kUpdateSection, "AutoCheck", options_.Update.AutoCheck ? "1" : "0");
  ini.WriteString(kUpdateSection, "AutoDownload", options_.Update.AutoDownload ? "1" : "0");
  ini.UpdateFile();
}

void TQuillstoneOptionsProvider::Notify(TOptionSection section) {
  if (!listeners_)
    return;
  // A handler may add or remove listeners while the others wait their turn: those there
  // when the notification began are called, each only while it is still there (a removed
  // one's object may be gone).
  std::shared_ptr<Listeners> listeners = listeners_;
  // A reference, not a copy: it shows additions and removals made by handlers while the loop runs
  // over the snapshot. With A, B and C registered, if A removes B and adds D, then C is still
  // called, B is skipped and D waits for the next notification.
  std::vector<Listener> &current = listeners->sections[section];
  std::vector<Listener> snapshot = current;
  for (const Listener &listener : snapshot) {
    // Compared by id, so a handler removed and registered again during the loop counts as a new
    // listener and is not called this time.
    bool present = std::any_of(current.begin(), current.end(),
                               [&](const Listener &l) { return l.id == listener.id; });
    if (present)
      listener.handler(this);
  }
}

// The listener stays registered until the returned object is disposed. The block of listeners is
// created on first use, and Notify returns at once without it.
fennick::host::DisposableRef TQuillstoneOptionsProvider::OnChanged(TOptionSection section,
                                                                   TNotifyEvent handler) {
  if (!listeners_)
    listeners_ = std::make_shared<Listeners>();
  listeners_->sections[section].push_back({listeners_->next_id++, handler});
  // A strong reference here would keep the listeners alive for as long as a registration is held.
  // With a weak one, disposing after the provider's end finds no block and does nothing.
  std::weak_ptr<Listeners> weak = listeners_;
  // Disposed again, the registration must not take another registration's entry.
  return std::make_shared<fennick::disposing::TDelegatedDisposable>(
      [weak, section, handler, done = false]() mutable {
        std::shared_ptr<Listeners> listeners = weak.lock();
        if (done || !listeners)
          return;
        // The flag lives in the lambda's own captured state, which is why the lambda is mutable.
        done = true;
        std::vector<Listener> &list = listeners->sections[section];
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Listener &l) { return l.handler == handler; });
        if (it != list.end())
          list.erase(it);
      });
}

} // namespace quillstone::options
