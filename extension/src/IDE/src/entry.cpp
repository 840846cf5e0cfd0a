// The entry point the IDE calls when it loads libquillstone-ide.so; there are no COM
// self-registration entry points.
#include "fennick/host/wizard.h"
#include "quillstone/bootstrap.h"
#ifdef QS_IDE_QT_FORMS
#include "quillstone/qt_product_ui.h"
#endif

extern "C" __attribute__((visibility("default"))) bool
INITWIZARD0001(fennick::host::Host *services, fennick::host::WizardRegisterProc register_proc,
               fennick::host::WizardTerminateProc *terminate) {
  quillstone::bootstrap::SetExtensionModuleAnchor(reinterpret_cast<const void *>(&INITWIZARD0001));
#ifdef QS_IDE_QT_FORMS
  quillstone::bootstrap::SetProductUi(quillstone::forms::CreateQtProductUi());
#endif
  return fennick::extension::InitWizard(
      services, register_proc, terminate,
      fennick::extension::ExtensionClassOf<quillstone::bootstrap::TBootstrapper>());
}
