// The undo of one registration with the IDE.
//
//   DisposableRef menu = AddMainMenuItem(item);   // the item is in the IDE's menu
//   menu->Dispose();                              // and gone again
//
// Every registration the kit or a host makes answers one. A disposable handed to an
// extension context may be disposed more than once and must tolerate it.
#pragma once

#include <memory>

namespace fennick::host {

class Disposable {
public:
  virtual ~Disposable() = default;
  /// Undoes the registration it stands for.
  virtual void Dispose() = 0;
};

/// Disposables are shared: the context and the code that registered hold the same one.
using DisposableRef = std::shared_ptr<Disposable>;

} // namespace fennick::host
