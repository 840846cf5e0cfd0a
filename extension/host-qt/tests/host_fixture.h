// What the host's tests share: a host with message boxes and started programs recorded,
// a scratch folder, copies of fixture files and screenshots kept under the build tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host_qt/qt_host.h"

namespace quillstone::host_qt::testing {

std::filesystem::path SourceDir();  // the repository
std::filesystem::path WorkDir();    // a folder of this test under the build tree
std::filesystem::path FixtureDir(); // extension/host-qt/tests/fixtures

/// A host as the program makes it, with dialogs and the shell recording.
std::unique_ptr<QtHost> MakeHost();
/// Copies `file` of the fixtures into a fresh folder of `WorkDir()`; answers the copy.
std::filesystem::path CopyFixture(const std::string &file);
/// Writes `text` to a fresh file of `WorkDir()`; answers its path.
std::filesystem::path WriteFile(const std::string &name, const std::string &text);
std::string ReadFile(const std::filesystem::path &file);
/// Saves a picture of `widget` as `WorkDir()/screenshots/<name>.png`; whether it worked.
bool SaveScreenshot(QWidget *widget, const std::string &name);
/// Runs the event loop for `ms`, or until `done()` holds; whether it held.
bool ProcessUntil(const std::function<bool()> &done, int ms);

} // namespace quillstone::host_qt::testing
