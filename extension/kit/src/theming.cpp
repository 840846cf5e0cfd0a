/*
 * Answers questions about the IDE's theme and passes its changes on, first to handlers and then to
 * registered forms. `CreateThemingService` calls `Listen` once a shared pointer owns the service,
 * because the weak reference taken there would be empty in a constructor. Forms are held weakly,
 * and neither the host's listener nor a handler's disposable keeps the service alive.
 */
#include "fennick/theming.h"

#include <map>

#include "fennick/disposing.h"
#include "fennick/host/host.h"

namespace fennick::theming {

bool IsLightColor(host::Rgb color) {
  // The weights add up to 8, so the threshold is a weighted mean of 128: grey 128 gives 1024 and
  // is light, grey 127 gives 1016 and is dark.
  return 3 * int(color.red) + 4 * int(color.green) + int(color.blue) >= 1024;
}

namespace {

host::Theming *IdeTheming() {
  host::Host *ide = host::IdeServices();
  return ide ? ide->theming() : nullptr;
}

class TThemingService final : public IThemingService,
                              public std::enable_shared_from_this<TThemingService> {
public:
  ~TThemingService() override {
    // Null when the host had no theming at the time of `Listen`.
    if (ide_listener_)
      ide_listener_->Dispose();
  }

  void Listen() {
    host::Theming *theming = IdeTheming();
    if (!theming)
      return;
    std::weak_ptr<TThemingService> self = weak_from_this();
    ide_listener_ = theming->on_theme_changed([self] {
      if (auto service = self.lock())
        service->Changed();
    });
  }

  std::string ThemeName() const override {
    host::Theming *theming = IdeTheming();
    return theming ? theming->active_theme() : std::string();
  }
  bool IsThemingEnabled() const override {
    host::Theming *theming = IdeTheming();
    return theming && theming->enabled();
  }
  bool IsLightTheme() const override {
    host::Theming *theming = IdeTheming();
    // Without theming a white window is assumed, which counts as light.
    return IsLightColor(theming ? theming->window_color() : host::Rgb{255, 255, 255});
  }

  void RegisterForm(const std::shared_ptr<IThemedForm> &form) override {
    // A form registered again is neither stored nor themed a second time.
    for (const auto &known : forms_)
      if (known.lock() == form)
        return;
    forms_.push_back(form);
    ApplyTheme(*form);
  }

  void ApplyTheme(IThemedForm &form) override {
    // True means the form themed itself, and the host's theme is then not applied.
    if (form.ApplyOwnTheme(*this))
      return;
    if (host::Theming *theming = IdeTheming())
      theming->apply_theme(form.NativeForm());
  }

  host::DisposableRef OnChanged(THandler handler) override {
    int id = next_id_++;
    handlers_.emplace(id, std::move(handler));
    // The disposable may outlive the service; disposing it then does nothing.
    std::weak_ptr<TThemingService> self = weak_from_this();
    return std::make_shared<disposing::TDelegatedDisposable>([self, id] {
      if (auto service = self.lock())
        service->handlers_.erase(id);
    });
  }

private:
  void Changed() {
    // Runs over a copy, because a handler may subscribe or unsubscribe during the loop and so
    // change the map. The `count` test skips handlers removed meanwhile; ones added wait for the
    // next change.
    auto handlers = handlers_;
    for (auto &[id, handler] : handlers)
      if (handlers_.count(id))
        handler(*this);
    // Forms freed since they registered are forgotten, the others themed again.
    std::vector<std::weak_ptr<IThemedForm>> alive;
    for (const auto &weak : forms_)
      if (auto form = weak.lock()) {
        alive.push_back(weak);
        ApplyTheme(*form);
      }
    forms_ = std::move(alive);
  }

  host::DisposableRef ide_listener_;
  std::vector<std::weak_ptr<IThemedForm>> forms_;
  std::map<int, THandler> handlers_;
  int next_id_ = 0;
};

} // namespace

std::shared_ptr<IThemingService> CreateThemingService() {
  auto service = std::make_shared<TThemingService>();
  service->Listen();
  return service;
}

} // namespace fennick::theming
