// The services root a host hands to the extension: one object through which the kit
// reaches every IDE service.
//
//   Host* ide = fennick::host::IdeServices();
//   if (auto* about = ide->about_box()) about->add_plugin_info(...);   // null: not offered
//
// A getter answers null where the IDE does not offer the service. The host installs the
// root before it loads the extension; the entry point checks that it got that same root.
// Main thread only.
#pragma once

#include <cstdint>
#include <exception>

#include "corvane/clock.h"
#include "corvane/threading/main_thread.h"
#include "fennick/host/editor.h"
#include "fennick/host/platform.h"
#include "fennick/host/projects.h"
#include "fennick/host/ui.h"

namespace fennick::host {

class Host {
public:
  /// Tells a services root of ours from any other pointer handed to the entry point.
  static constexpr uint64_t kSignature = 0x46454E4E49434B31; // "FENNICK1"
  uint64_t signature() const { return signature_; }

  virtual ~Host() = default;
  virtual corvane::threading::MainThreadService *main_thread() { return nullptr; }
  virtual corvane::Clock *clock() { return nullptr; }
  virtual Timers *timers() { return nullptr; }
  virtual Shell *shell() { return nullptr; }
  virtual Environment *environment() { return nullptr; }
  virtual ProductInfo *product_info() { return nullptr; }
  virtual ModuleServices *module_services() { return nullptr; }
  virtual PackageServices *package_services() { return nullptr; }
  virtual EditorServices *editor_services() { return nullptr; }
  virtual IdeNotifiers *ide_notifiers() { return nullptr; }
  virtual MainMenu *main_menu() { return nullptr; }
  virtual CommandSearch *command_search() { return nullptr; }
  virtual Keyboard *keyboard() { return nullptr; }
  virtual Desktop *desktop() { return nullptr; }
  virtual OptionsDialog *options_dialog() { return nullptr; }
  virtual MessageView *message_view() { return nullptr; }
  virtual SplashScreen *splash_screen() { return nullptr; }
  virtual AboutBox *about_box() { return nullptr; }
  virtual Theming *theming() { return nullptr; }
  virtual Images *images() { return nullptr; }
  virtual Dialogs *dialogs() { return nullptr; }
  /// Shows an exception that left the extension's entry (the IDE's exception handler).
  virtual void handle_exception(const std::exception_ptr &error) = 0;

private:
  uint64_t signature_ = kSignature;
};

/// The installed services root; null before a host installed one.
Host *IdeServices();
/// Installs the services root (null removes it); the caller keeps it alive.
void SetIdeServices(Host *host);

/// Where an exception ends that reached a callback the kit hands the host (an action, a
/// key, an options page): it is logged ("Fennick.Utils") and shown through the host's
/// exception handler, so it never unwinds into the host. Never raises.
void ReportException(const std::exception_ptr &error) noexcept;

} // namespace fennick::host
