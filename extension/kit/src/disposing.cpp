#include "fennick/disposing.h"

namespace fennick::disposing {

DisposableRef EmptyDisposable() {
  static const DisposableRef empty = std::make_shared<TEmptyDisposable>();
  return empty;
}

void TDelegatedDisposable::Dispose() {
  if (dispose_)
    dispose_();
}

TNotifierDisposer::~TNotifierDisposer() {
  try {
    Dispose();
  } catch (...) {
    // A removal that fails while the disposer goes away has no one to tell.
  }
}

void TNotifierDisposer::Dispose() {
  if (index_ == -1)
    return;
  TNotifierIndex index = index_;
  index_ = -1;
  if (proc_)
    proc_(index);
}

} // namespace fennick::disposing
