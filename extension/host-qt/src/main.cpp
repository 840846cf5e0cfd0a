// quillstone-host: opens a Delphi project group in a small Qt window that plays the IDE,
// with the Quillstone extension loaded from the build or installation tree.
#include <QApplication>
#include <QSocketNotifier>
#include <QSplashScreen>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "corvane/components/qt_main_thread.h"
#include "host_qt/command_line.h"
#include "host_qt/qt_host.h"

namespace {

int g_signal_pipe[2] = {-1, -1};
bool g_quit_requested = false; // a signal came before the event loop ran

void OnTerminate(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t written = write(g_signal_pipe[1], &byte, 1);
}

/// SIGTERM and SIGINT end the event loop, so that the extension is unloaded and its server
/// told to stop as when the window closes.
void QuitOnTerminate(QObject *parent) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0)
    return;
  auto *notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char byte = 0;
    [[maybe_unused]] ssize_t got = read(g_signal_pipe[0], &byte, 1);
    // Only a running event loop hears quit: one that has not started yet is skipped.
    g_quit_requested = true;
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv) {
  using namespace quillstone::host_qt;
  // The documentation page's web views share one GL context with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  auto line = ParseCommandLine(argc, argv);
  if (!line) {
    std::fprintf(stderr, "quillstone-host: %s\n", line.error().display().c_str());
    return 2;
  }
  if (line->help) {
    std::fputs(line->help_text.c_str(), stdout);
    return 0;
  }
  QuitOnTerminate(&app);
  int result = 0;
  {
    corvane::components::TQtMainThread main_thread;
    corvane::threading::SetMainThread(&main_thread);
    std::string bin = QCoreApplication::applicationDirPath().toStdString();
    QtHost host({line->version, bin, QCoreApplication::applicationFilePath().toStdString()});
    QSplashScreen splash(QPixmap(420, 200));
    splash.show();
    splash.showMessage("Quillstone Host", Qt::AlignBottom | Qt::AlignLeft);
    host.splash().set_on_entry([&splash](const std::string &title) {
      splash.showMessage(QString::fromStdString(title), Qt::AlignBottom | Qt::AlignLeft);
    });
    std::string library = DefaultExtensionLibrary(bin);
    if (auto loaded = host.load_extension(library); !loaded)
      std::fprintf(stderr, "quillstone-host: %s\n", loaded.error().display().c_str());
    if (!line->group.empty()) {
      if (auto opened = host.open_group(line->group); !opened)
        std::fprintf(stderr, "quillstone-host: %s\n", opened.error().display().c_str());
    }
    host.splash().set_on_entry(nullptr);
    host.window()->show();
    splash.finish(host.window());
    if (!g_quit_requested)
      result = QApplication::exec();
    host.unload_extension();
  }
  corvane::threading::SetMainThread(nullptr);
  return result;
}
