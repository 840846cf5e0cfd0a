#include "fennick/extension.h"

#include <dlfcn.h>

#include <chrono>

#include "corvane/exceptions.h"
#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/host/host.h"
#include "fennick/ide.h"

namespace fennick::extension {

namespace {

/// How long unloading waits for the extension's threads before it keeps the library
/// mapped for them.
constexpr std::chrono::milliseconds kUnloadThreadWait{500};

/// Threads of the extension that still run after unloading would run unmapped code: the
/// module that holds `code` (the extension's) then stays mapped (it is never unloaded)
/// and they end when they end.
void KeepModuleWhileThreadsRun(const void *code) {
  auto running = corvane::threading::ThreadRegistry::Instance().JoinAll(kUnloadThreadWait);
  if (running.empty())
    return;
  std::string module = ide::ModulePathOf(code);
  if (module.empty() || dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr)
    return;
  corvane::log::LogFmt(corvane::log::category::Main, corvane::log::TLogLevel::Warn, nullptr,
                       "{} threads still run at unload; {} stays loaded", running.size(), module);
}

} // namespace

void IExtensionContext::Attach(std::span<const DisposableRef> disposables) {
  for (const auto &disposable : disposables)
    Attach(disposable);
}

TExtensionContext::~TExtensionContext() { Dispose(); }

void TExtensionContext::Attach(DisposableRef disposable) {
  if (!disposable)
    throw corvane::EAssertionFailed("Attach: disposable must not be nil");
  std::lock_guard lock(mu_);
  list_.push_back(std::move(disposable));
}

void TExtensionContext::Dispose() {
  std::vector<DisposableRef> list;
  {
    std::lock_guard lock(mu_);
    list.swap(list_);
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    try {
      (*it)->Dispose();
    } catch (...) {
      // One registration that cannot be undone must not keep the others in place.
    }
  }
}

std::unique_ptr<host::Wizard> TExtensionClass::CreateLoader() const {
  return std::make_unique<TExtensionLoader>(*this);
}

TExtensionLoader::~TExtensionLoader() {
  if (context_) {
    context_->Dispose();
    context_.reset();
  }
  extension_.reset();
  KeepModuleWhileThreadsRun(reinterpret_cast<const void *>(class_.Create));
}

void TExtensionLoader::Execute() {
  if (extension_)
    return;
  extension_ = class_.Create();
  context_ = std::make_shared<TExtensionContext>();
  extension_->Activate(context_);
}

namespace {

/// Logs an exception that the entry point stops, after `what` ("" for an assertion of
/// its own, whose text names the entry point).
void LogEntryFailure(std::string_view what, const std::exception_ptr &error) {
  corvane::log::LogErrorEx(corvane::log::category::Main, error, "{}{}", what,
                           corvane::ExceptionText(error));
}

} // namespace

bool InitWizard(host::Host *services, host::WizardRegisterProc register_proc,
                host::WizardTerminateProc *, const TExtensionClass &cls) {
  // An exception must not leave this function: the host is C and would end. The checks
  // come first, and what fails them is only logged (those services are not ours to call).
  try {
    host::Host *installed = host::IdeServices();
    if (services == nullptr || services->signature() != host::Host::kSignature ||
        (installed != nullptr && installed != services))
      throw corvane::EAssertionFailed(
          "INITWIZARD0001: the services are not the IDE services of the kit");
    if (register_proc == nullptr)
      throw corvane::EAssertionFailed("INITWIZARD0001: the register procedure must not be nil");
  } catch (...) {
    LogEntryFailure("", std::current_exception());
    return false;
  }
  try {
    host::SetIdeServices(services);
    // A library has its own copy of the runtime's seams: they follow the host's.
    if (auto *main_thread = services->main_thread())
      corvane::threading::SetMainThread(main_thread);
    if (auto *clock = services->clock())
      corvane::SetCurrentClock(clock);
    std::unique_ptr<host::Wizard> loader = cls.CreateLoader();
    host::Wizard *wizard = loader.get();
    bool registered = register_proc(wizard);
    if (!registered)
      return false;
    loader.release(); // the host owns it now
    wizard->Execute();
    return true;
  } catch (...) {
    std::exception_ptr error = std::current_exception();
    LogEntryFailure("INITWIZARD0001: the extension did not start: ", error);
    try {
      services->handle_exception(error);
    } catch (...) {
      LogEntryFailure("INITWIZARD0001: the host's exception handler failed: ",
                      std::current_exception());
    }
    return false;
  }
}

} // namespace fennick::extension
