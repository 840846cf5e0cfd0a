// The kit that turns one class derived from `TExtension` into an IDE wizard and records
// its registrations in an `IExtensionContext`, undone in reverse order at unload.
//
//   class Bootstrapper : public TExtension {
//   public:
//     static std::string ExtensionId() { return "Corvane.Quillstone-Tessaly"; }
//     static std::string ExtensionName() { return "Quillstone - Tessaly"; }
//     void Activate(const ContextRef& context) override { context->Attach(AddMainMenuItem(menu)); }
//   };
//   auto loader = ExtensionClassOf<Bootstrapper>().CreateLoader();
//   loader->Execute();   // constructs and activates once
//   loader.reset();      // disposes the context, then frees the extension
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "fennick/host/disposable.h"
#include "fennick/host/wizard.h"

namespace fennick::extension {

using host::Disposable;
using host::DisposableRef;

class IExtensionContext : public Disposable {
public:
  /// Appends `disposable`; null is a programming error (`EAssertionFailed`).
  virtual void Attach(DisposableRef disposable) = 0;
  /// Attaches each element in order.
  void Attach(std::span<const DisposableRef> disposables);
};
using ContextRef = std::shared_ptr<IExtensionContext>;

/// Disposes its elements from the last to the first, swallowing an element's exception,
/// then empties the list; attaching afterwards starts a new list. Destroying it disposes.
class TExtensionContext final : public IExtensionContext {
public:
  ~TExtensionContext() override;
  using IExtensionContext::Attach;
  void Attach(DisposableRef disposable) override;
  void Dispose() override;

private:
  std::mutex mu_;
  std::vector<DisposableRef> list_;
};

class TExtension {
public:
  virtual ~TExtension() = default;
  /// Called once, right after construction.
  virtual void Activate(const ContextRef &context) = 0;
};

/// A class reference to a `TExtension` descendant: its virtual constructor and its class
/// functions, in the order the loader uses them.
struct TExtensionClass {
  std::unique_ptr<TExtension> (*Create)();
  std::string (*ExtensionId)();
  std::string (*ExtensionName)();
  /// A `TExtensionLoader` for this class, as the IDE's wizard.
  std::unique_ptr<host::Wizard> CreateLoader() const;
};

template <class T> TExtensionClass ExtensionClassOf() {
  return {[]() -> std::unique_ptr<TExtension> { return std::make_unique<T>(); }, &T::ExtensionId,
          &T::ExtensionName};
}

/// The wizard the IDE holds: constructs and activates the extension at its first
/// `Execute`; its destruction disposes the context before it frees the extension.
class TExtensionLoader final : public host::Wizard {
public:
  explicit TExtensionLoader(TExtensionClass cls) : class_(cls) {}
  ~TExtensionLoader() override;

  /// Asked of the class: they work before the extension exists.
  std::string GetIDString() const override { return class_.ExtensionId(); }
  std::string GetName() const override { return class_.ExtensionName(); }
  host::WizardState GetState() const override { return host::WizardState::Enabled; }
  /// Constructs and activates the extension unless it exists; what `Create` or
  /// `Activate` raises propagates.
  void Execute() override;

  TExtension *Instance() const { return extension_.get(); }

private:
  TExtensionClass class_;
  std::unique_ptr<TExtension> extension_; // null until Execute
  ContextRef context_;                    // null until Execute
};

/// The body of the exported entry point: checks that `services` is the kit's services
/// root and `register_proc` is given, installs the root, creates the loader, registers
/// it and, when the host took it, executes it. No exception leaves it: each is logged
/// and the answer is false. A failed check (`EAssertionFailed`) is only logged; a later
/// exception also goes to the host's exception handler. The terminate slot is left
/// alone.
bool InitWizard(host::Host *services, host::WizardRegisterProc register_proc,
                host::WizardTerminateProc *terminate, const TExtensionClass &cls);

} // namespace fennick::extension
