#include "quillstone/bootstrap.h"

#include "quillstone/globals.h"

namespace quillstone::bootstrap {

using globals::TLocations;

void TBootstrapper::Activate(const fennick::extension::ContextRef &) {
  TLocations::RequireAbsoluteBaseDir();
  options_ = std::make_shared<options::TQuillstoneOptionsProvider>(TLocations::SettingsFile());
  // The product's services and registrations start here as they are built.
}

} // namespace quillstone::bootstrap
