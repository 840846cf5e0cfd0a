// Install acts only on a file inside the updates folder, whatever the path's spelling.
#include <fstream>

#include "corvane/update/installer_path.h"
#include "update_fakes.h"

namespace corvane::update::testing {
namespace {

TEST(InstallerPathTest, OnlyAFileInsideTheUpdatesFolderIsActedOn) {
  ScratchDir dir;
  fs::path updates = dir.path() / "Updates";
  fs::create_directories(updates / "Sub");
  fs::create_directories(dir.path() / "Updates2");
  // All four files really exist, so a refusal of the ones outside can't be put down to a missing
  // file.
  for (const fs::path &f : {updates / "Setup.exe", updates / "Sub" / "Setup.exe",
                            dir.path() / "Setup.exe", dir.path() / "Updates2" / "Setup.exe"})
    std::ofstream(f) << "MZ";
  // Both links lie inside the folder but lead to its parent, so a comparison of path texts alone
  // would accept them.
  fs::create_symlink(dir.path() / "Setup.exe", updates / "Link.exe");
  fs::create_directory_symlink(dir.path(), updates / "Out");

  struct Row {
    std::string path;
    std::string folder; // "": refused
  };
  const std::string u = updates.string();
  // The expected folder is the resolved parent of the file: `/./Sub/../Setup.exe` comes back as
  // the updates folder itself, while `/Out/Setup.exe` ends up beside that folder and is refused.
  // Folders, relative paths and an empty path are refused too.
  const Row rows[] = {
      {u + "/Setup.exe", u},
      {u + "/./Sub/../Setup.exe", u},
      {u + "/Sub/Setup.exe", u + "/Sub"},
      {(dir.path() / "Setup.exe").string(), ""},
      {u + "/../Setup.exe", ""},
      {(dir.path() / "Updates2" / "Setup.exe").string(), ""}, // a sibling sharing the prefix
      {u + "/Link.exe", ""},                                  // a link that leads out
      {u + "/Out/Setup.exe", ""},
      {u + "/Missing.exe", ""},
      {u, ""},
      {u + "/Sub", ""},
      {"Updates/Setup.exe", ""},
      {"", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    if (row.folder.empty()) {
      EXPECT_THROW(InstallerFolderToOpen(u, row.path), EInstallRefused);
    } else {
      EXPECT_EQ(InstallerFolderToOpen(u, row.path), row.folder);
    }
  }
  EXPECT_THROW(InstallerFolderToOpen("Updates", u + "/Setup.exe"), EInstallRefused)
      << "a relative updates folder";
  try {
    InstallerFolderToOpen(u, "/tmp/x/Setup.exe");
  } catch (const EInstallRefused &e) {
    // The message quotes the path as it was passed in, so the user can see which file was meant.
    EXPECT_EQ(e.Message(), "The installer `/tmp/x/Setup.exe` is not opened: it is not inside the "
                           "updates folder");
  }
}

} // namespace
} // namespace corvane::update::testing
