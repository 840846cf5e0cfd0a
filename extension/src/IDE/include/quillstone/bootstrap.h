// The extension class of the product, which the IDE loads through `INITWIZARD0001`:
//
//   INITWIZARD0001(&host, &register_wizard, &terminate)
//     -> a loader for TBootstrapper ("Corvane.Quillstone-Tessaly"), executed at once
#pragma once

#include <memory>
#include <string>

#include "fennick/extension.h"
#include "quillstone/options.h"

namespace quillstone::bootstrap {

inline constexpr const char *kExtensionId = "Corvane.Quillstone-Tessaly";
inline constexpr const char *kExtensionName = "Quillstone - Tessaly";

class TBootstrapper : public fennick::extension::TExtension {
public:
  static std::string ExtensionId() { return kExtensionId; }
  static std::string ExtensionName() { return kExtensionName; }
  /// Reads the options and registers the product with the IDE; each registration is
  /// attached to `context`. `EInOutError` when the user's data folder is not absolute.
  void Activate(const fennick::extension::ContextRef &context) override;

private:
  std::shared_ptr<options::IOptionsProvider> options_; // from activation on
};

} // namespace quillstone::bootstrap
