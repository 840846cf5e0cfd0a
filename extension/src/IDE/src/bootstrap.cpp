#include "quillstone/bootstrap.h"

namespace quillstone::bootstrap {

void TBootstrapper::Activate(const fennick::extension::ContextRef&) {
  // The product's services and registrations start here as they are built.
}

} // namespace quillstone::bootstrap
