// The three disposables with which the kit undoes its registrations.
//
//   auto d = std::make_shared<TNotifierDisposer>(index, [](int i) { about->remove_plugin_info(i);
//   }); d->Dispose();   // removes entry `index` d->Dispose();   // nothing: the index is -1 now
//
// `EmptyDisposable()` stands for a registration that needs no undo; it is one shared
// object.
#pragma once

#include <functional>

#include "fennick/host/disposable.h"

namespace fennick::disposing {

using host::Disposable;
using host::DisposableRef;

/// Does nothing.
class TEmptyDisposable final : public Disposable {
public:
  void Dispose() override {}
};

/// The shared empty disposable, made on first request.
DisposableRef EmptyDisposable();

/// Runs its procedure at each `Dispose` (twice when disposed twice); none given: nothing.
class TDelegatedDisposable final : public Disposable {
public:
  explicit TDelegatedDisposable(std::function<void()> dispose) : dispose_(std::move(dispose)) {}
  void Dispose() override;

private:
  std::function<void()> dispose_;
};

using TNotifierIndex = int;
using TNotifierDisposeProc = std::function<void(TNotifierIndex)>;

/// Calls the removal procedure with its index once, then holds the index -1; destroying
/// it disposes it.
class TNotifierDisposer final : public Disposable {
public:
  TNotifierDisposer(TNotifierIndex index, TNotifierDisposeProc proc)
      : index_(index), proc_(std::move(proc)) {}
  ~TNotifierDisposer() override;
  void Dispose() override;
  TNotifierIndex Index() const { return index_; }

private:
  TNotifierIndex index_;
  TNotifierDisposeProc proc_;
};

} // namespace fennick::disposing
