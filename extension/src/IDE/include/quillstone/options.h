// The extension's user settings, kept in Settings.ini, and the provider that stores each
// change and tells the listeners of the changed section.
//
//   [Log]
//   Level=Debug
//   [Shortcuts]
//   DocInspector=Shift+Ctrl+D
//   [Update]
//   AutoCheck=1
//
//   auto options = std::make_shared<TQuillstoneOptionsProvider>(TLocations::SettingsFile());
//   auto sub = options->OnChanged(TOptionSection::osShortcuts, TNotifyEvent::Of(this, &T::Rebind));
//   options->SetShortcuts(keys);   // writes the file, then calls Rebind(options.get())
//
// Values that cannot be read fall back to their defaults; the file is read once, at
// creation. Main thread only: nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/log/log.h"
#include "fennick/host/disposable.h"
#include "fennick/host/ui.h"

namespace quillstone::options {

using corvane::log::TLogLevel;
using fennick::host::ShortCut;

enum class TOptionSection { osLog, osShortcuts, osUpdate };

/// The seven commands' keys; 0 is none.
struct TShortcutOptions {
  ShortCut DocInspector = 0;
  ShortCut DocExplorer = 0;
  ShortCut BuildDoc = 0;
  ShortCut CheckDoc = 0;
  ShortCut FormatDoc = 0;
  ShortCut FoldDoc = 0;
  ShortCut UnfoldDoc = 0;
  friend bool operator==(const TShortcutOptions &, const TShortcutOptions &) = default;
};

struct TUpdateOptions {
  bool AutoCheck = true;
  bool AutoDownload = true;
  friend bool operator==(const TUpdateOptions &, const TUpdateOptions &) = default;
};

struct TQuillstoneOptions {
  TLogLevel LogLevel = TLogLevel::Off;
  TShortcutOptions Shortcuts;
  TUpdateOptions Update;
};

class IOptionsProvider;

/// A method of an object that hears a change; two are equal when both the object and
/// the method are. Does not allocate; the object must outlive its registration.
class TNotifyEvent {
public:
  template <class T>
  static TNotifyEvent Of(T *object, void (T::*method)(IOptionsProvider *sender)) {
    TNotifyEvent event;
    event.object_ = object;
    event.call_ = &Call<T>;
    static_assert(sizeof(method) <= sizeof(event.method_), "a method pointer fits");
    std::memcpy(event.method_.data(), &method, sizeof(method));
    return event;
  }
  void operator()(IOptionsProvider *sender) const { call_(object_, method_, sender); }
  friend bool operator==(const TNotifyEvent &, const TNotifyEvent &) = default;

private:
  using MethodBytes = std::array<unsigned char, 2 * sizeof(void *)>;
  template <class T>
  static void Call(void *object, const MethodBytes &bytes, IOptionsProvider *sender) {
    void (T::*method)(IOptionsProvider *);
    std::memcpy(&method, bytes.data(), sizeof(method));
    (static_cast<T *>(object)->*method)(sender);
  }
  void *object_ = nullptr;
  void (*call_)(void *, const MethodBytes &, IOptionsProvider *) = nullptr;
  MethodBytes method_{};
};

class IOptionsProvider {
public:
  virtual ~IOptionsProvider() = default;
  /// The provider's own options; read them, never keep the reference past the provider.
  virtual const TQuillstoneOptions &GetOptions() const = 0;
  /// Each setter: an equal value does nothing; another is stored, the whole file is
  /// written, and the section's listeners run in the order they registered. When the
  /// folder or the file cannot be written, `EInOutError` and no listener runs (the
  /// value stays stored).
  virtual void SetShortcuts(const TShortcutOptions &value) = 0;
  virtual void SetUpdateOptions(const TUpdateOptions &value) = 0;
  virtual void SetLogLevel(TLogLevel value) = 0;
  /// Adds `handler` at the end of the section's listeners (twice gives two entries);
  /// disposing removes the first equal entry. A listener added during a notification
  /// hears the next one; one removed during it is not called after its removal.
  virtual fennick::host::DisposableRef OnChanged(TOptionSection section, TNotifyEvent handler) = 0;
};

class TQuillstoneOptionsProvider final : public IOptionsProvider {
public:
  /// Reads `settings_file` when it exists (a missing one is not created). `EInOutError`
  /// when it exists but cannot be read.
  explicit TQuillstoneOptionsProvider(std::string settings_file);

  const TQuillstoneOptions &GetOptions() const override { return options_; }
  void SetShortcuts(const TShortcutOptions &value) override;
  void SetUpdateOptions(const TUpdateOptions &value) override;
  void SetLogLevel(TLogLevel value) override;
  fennick::host::DisposableRef OnChanged(TOptionSection section, TNotifyEvent handler) override;

private:
  struct Listener {
    uint64_t id; // tells two equal handlers apart
    TNotifyEvent handler;
  };
  struct Listeners {
    std::map<TOptionSection, std::vector<Listener>> sections;
    uint64_t next_id = 0;
  };
  void Save() const;
  void Notify(TOptionSection section);

  std::string settings_file_;
  TQuillstoneOptions options_;
  std::shared_ptr<Listeners>
      listeners_; // made by the first OnChanged; registrations hold it weakly
};

/// The level of that name ("Off" ... "Trace", any letter case); Off for any other text.
TLogLevel ParseLogLevel(std::string_view name);

} // namespace quillstone::options
