// An extension library as the IDE loads it: its entry point registers one extension that
// makes one registration of each kind, and it can leave a thread running at unload.
#include <condition_variable>
#include <mutex>

#include "corvane/threading/thread_registry.h"
#include "fennick/extension.h"
#include "fennick/host/host.h"
#include "fennick/registrations.h"

namespace {

using namespace fennick;

// Gives a loader a real shared library to open. INITWIZARD0001 passes the extension class to
// InitWizard, and Activate then hands the handle of each registration to its context, so the
// extension keeps none itself. Apart from that, two exported functions start and release a thread,
// sharing one flag, mutex and condition variable.
class TestExtension : public extension::TExtension {
public:
  static std::string ExtensionId() { return "Corvane.TestExtension"; }
  static std::string ExtensionName() { return "Test Extension"; }
  void Activate(const extension::ContextRef &context) override {
    host::Host *ide = host::IdeServices();
    context->Attach(
        extension::AddMainMenu("TestMenu", "&Test", std::make_shared<host::MenuItem>()));
    context->Attach(extension::CreateAboutBoxUpdater({"Test Extension", "A test", {}}));
    context->Attach(extension::RegisterActionList(std::make_shared<host::ActionList>(), "Test"));
    context->Attach(
        extension::AddEditServicesNotifier(std::make_shared<host::EditServicesNotifier>()));
    context->Attach(extension::RegisterAddInOptions(
        "Test.General", [] { return std::make_unique<host::OptionsFrame>(); }));
    context->Attach(ide->desktop()->register_dockable("TestInspector", [] {}));
    context->Attach(ide->timers()->start(1000, true, [] {}));
  }
};

std::mutex g_mu;
std::condition_variable g_released;
// Guarded by g_mu and not set back to false here, so a thread started after the release ends at
// once.
bool g_release = false;

} // namespace

// C linkage keeps the name unmangled and default visibility exports it, so a loader can find it by
// name.
extern "C" __attribute__((visibility("default"))) bool
INITWIZARD0001(fennick::host::Host *services, fennick::host::WizardRegisterProc register_proc,
               fennick::host::WizardTerminateProc *terminate) {
  return fennick::extension::InitWizard(services, register_proc, terminate,
                                        fennick::extension::ExtensionClassOf<TestExtension>());
}

/// Starts a thread that runs until `fennick_test_release_thread`.
extern "C" __attribute__((visibility("default"))) void fennick_test_start_thread() {
  corvane::threading::ThreadRegistry::Instance().Start("lingering", [] {
    std::unique_lock lock(g_mu);
    // The predicate covers spurious wakeups and a release that came before the wait.
    g_released.wait(lock, [] { return g_release; });
  });
}

extern "C" __attribute__((visibility("default"))) void fennick_test_release_thread() {
  // Setting the flag under the mutex keeps a waiter from missing the notification between its
  // check and its sleep.
  std::lock_guard lock(g_mu);
  g_release = true;
  g_released.notify_all();
}
