// The entry point the IDE calls when it loads libquillstone-ide.so; there are no COM
// self-registration entry points.
#include "fennick/host/wizard.h"
#include "quillstone/bootstrap.h"

extern "C" __attribute__((visibility("default"))) bool
INITWIZARD0001(fennick::host::Host *services, fennick::host::WizardRegisterProc register_proc,
               fennick::host::WizardTerminateProc *terminate) {
  return fennick::extension::InitWizard(
      services, register_proc, terminate,
      fennick::extension::ExtensionClassOf<quillstone::bootstrap::TBootstrapper>());
}
