// The extension's windows follow the IDE's theme: the theming service themes the forms
// registered with it, tells whether the theme is light and tells its listeners when the
// IDE switches themes.
//
//   auto theming = CreateThemingService();
//   theming->RegisterForm(form);          // themed now and after every theme change
//   theming->IsLightTheme()               -> 3R + 4G + B of the window colour >= 1024
//   auto sub = theming->OnChanged([](IThemingService&) { repaint(); });
//
// Without the IDE's theming every operation does nothing and the theme counts as light
// when the (system's) window colour is. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fennick/host/disposable.h"
#include "fennick/host/ui.h"

namespace fennick::theming {

/// Whether a window colour is a light theme's: 3 x red + 4 x green + blue >= 1024.
bool IsLightColor(host::Rgb color);

class IThemingService;

/// A window of the extension as the theming service themes it. A form that themes itself
/// answers true from `ApplyOwnTheme`; otherwise the host themes its `NativeForm`.
class IThemedForm {
public:
  virtual ~IThemedForm() = default;
  /// The toolkit's window (a `QWidget*` for the Qt host).
  virtual void *NativeForm() = 0;
  /// Themes the form itself; false leaves it to the IDE.
  virtual bool ApplyOwnTheme(IThemingService &) { return false; }
};

class IThemingService {
public:
  using THandler = std::function<void(IThemingService &sender)>;
  virtual ~IThemingService() = default;
  /// The IDE's theme name; empty without the IDE's theming.
  virtual std::string ThemeName() const = 0;
  virtual bool IsThemingEnabled() const = 0;
  virtual bool IsLightTheme() const = 0;
  /// Themes the form at once and after each theme change while it lives; registering it
  /// again does nothing. The service holds it weakly.
  virtual void RegisterForm(const std::shared_ptr<IThemedForm> &form) = 0;
  /// Themes the form now.
  virtual void ApplyTheme(IThemedForm &form) = 0;
  /// Appends a listener; the answer removes it.
  virtual host::DisposableRef OnChanged(THandler handler) = 0;
};

/// The service over the installed IDE's theming; it listens to the IDE until it goes.
std::shared_ptr<IThemingService> CreateThemingService();

} // namespace fennick::theming
