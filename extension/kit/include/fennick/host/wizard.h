// What the host sees of a loaded extension: wizards, and the entry point that registers
// them.
//
//   auto* init = reinterpret_cast<InitWizardFunction*>(dlsym(lib, kInitWizardSymbol));
//   init(&host, &register_wizard, &terminate);   // register_wizard adopts each wizard
//
// The host deletes each wizard it adopted before it unloads the library.
#pragma once

#include <string>

namespace fennick::host {

class Host;

enum class WizardState : int { Enabled = 1, Checked = 2 };

class Wizard {
public:
  virtual ~Wizard() = default;
  virtual std::string GetIDString() const = 0;
  virtual std::string GetName() const = 0;
  virtual WizardState GetState() const = 0;
  virtual void Execute() = 0;
};

/// Answers whether the host registered `wizard`; when it answers true it owns it.
using WizardRegisterProc = bool (*)(Wizard *wizard);
/// What the host calls before unloading, when the entry point set one.
using WizardTerminateProc = void (*)();
/// The exported entry point: the services root, the register procedure and the slot of
/// the terminate procedure in; whether initialisation succeeded out.
using InitWizardFunction = bool(Host *services, WizardRegisterProc register_proc,
                                WizardTerminateProc *terminate);
inline constexpr const char *kInitWizardSymbol = "INITWIZARD0001";

} // namespace fennick::host
