/*
 * Turns console signals into a set `InterruptFlag`. The signal handler only posts a semaphore, and
 * a detached thread waits on it and sets the flag in ordinary thread context. A setup failure is
 * logged and the caller goes on.
 */
#include "quillstone/cli/interrupt.h"

#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "support/fatal.h"
#include "support/log.h"

namespace quillstone::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

sem_t g_semaphore;
std::atomic<bool> g_installed{false};

extern "C" void on_console_signal(int) {
  // `sem_post` may change `errno`, which the interrupted code could be about to read.
  int saved = errno;
  ::sem_post(&g_semaphore); // async-signal-safe
  errno = saved;
}

[[noreturn]] void wait_for_signals(InterruptFlag flag) {
  for (;;) {
    // A wait broken off by a signal is simply repeated; any other failure is fatal.
    if (::sem_wait(&g_semaphore) != 0) {
      if (errno == EINTR)
        continue;
      kestrine::fatal("Critical system error while waiting for Ctrl-C");
    }
    flag.set();
  }
}

} // namespace

void install_interrupt_handler(InterruptFlag flag) {
  // The atomic exchange lets just one caller through, even when two threads race.
  if (g_installed.exchange(true)) {
    kestrine::log::error(
        kInterruptLogTarget,
        "Ctrl-C error: the interrupt handler is already installed in this process");
    return;
  }
  if (::sem_init(&g_semaphore, 0, 0) != 0) {
    kestrine::log::error(kInterruptLogTarget, "Ctrl-C error: sem_init: {}", std::strerror(errno));
    return;
  }
  // The waiting thread must exist before a signal can be counted.
  try {
    // The thread gets its own copy of `flag`, as it outlives this call.
    std::thread(wait_for_signals, flag).detach();
  } catch (const std::system_error &e) {
    kestrine::log::error(kInterruptLogTarget, "Ctrl-C error: cannot start the waiting thread: {}",
                         e.what());
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_console_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) {
    if (::sigaction(sig, &action, nullptr) != 0) {
      kestrine::log::error(kInterruptLogTarget, "Ctrl-C error: sigaction: {}",
                           std::strerror(errno));
      return;
    }
  }
}

} // namespace quillstone::cli
