/*
 * Tests the layer through which output files are written: the rules for paths, the real and the
 * dry-run implementation, and the wrapper that lists what was written. The path functions are
 * tested on strings alone; the rest works in a folder made for each test and then looks at the
 * files to see what changed. Targets are given relative to the root. A failure of one file is kept
 * apart from a failure of the storage, which ends later writes too.
 */
#include "quillstone/docgen/output_fs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quillstone/docgen/listing_fs.h"

namespace quillstone::docgen {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class OutputFsTest : public ::testing::Test {
protected:
  // The process id and the test's name keep test programs running side by side apart; the folder
  // is cleared first in case an earlier run with the same id left it behind. `root_` is a
  // subfolder, so tests can place sources and link targets in `base_`, outside the output root.
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("qs-output-fs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "out");
    root_ = (base_ / "out").string();
  }
  void TearDown() override { fs::remove_all(base_); }

  // Binary mode, so the bytes are compared as they are. A file that cannot be opened reads as an
  // empty string.
  static std::string read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The entries of the root, to see that nothing else was left behind.
  std::vector<std::string> entries() const {
    // Folders are listed as well as files. Sorting is needed because directory iteration has no
    // specified order.
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root_))
      out.push_back(fs::relative(e.path(), root_).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path base_;
  std::string root_;
};

TEST(ValidateOutputPath, Messages) {
#ifdef _WIN32
  // Here the whole path counts: the slash plus the filler comes to exactly the limit, and one more
  // byte is refused.
  std::string at_limit = "/" + std::string(kMaxOutputPathBytes - 1, 'a');
  EXPECT_TRUE(validate_output_path(at_limit));
  auto too_long = validate_output_path(at_limit + "b");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().display(), "Path too long (261): " + at_limit + "b");
#else
  // However deep the folder, a path is taken; only its file name is limited.
  std::string deep;
  while (deep.size() < 4000)
    deep += "/" + std::string(kMaxOutputNameBytes, 'd');
  // The path is over 4000 bytes long and still accepted, as each name in it is just at the limit.
  // One more byte on the last name makes 256 and is refused.
  std::string at_limit = deep + "/" + std::string(kMaxOutputNameBytes, 'a');
  EXPECT_TRUE(validate_output_path(at_limit));
  auto too_long = validate_output_path(at_limit + "b");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().display(), "File name too long (256): " + at_limit + "b");
#endif

  // Only the last name is looked at, and a backslash separates names too, so the "?" in the folder
  // "o?ut" passes. A path with no file name at its end passes, and so does a name that is not
  // valid UTF-8, even with a "?" in it. The literals with \x01 are split because a following b
  // would be read as part of the hex escape.
  struct Case {
    std::string_view path, name; // name empty: accepted
  } cases[] = {
      {"out\\a?b.html", "a?b.html"},
      {"out/a:b.html", "a:b.html"},
      {"out/a<b", "a<b"},
      {"out/a|b", "a|b"},
      {"out/a\x01"
       "b",
       "a\x01"
       "b"},
      {"out/a*b", "a*b"},
      {"out/a\"b", "a\"b"},
      {"o?ut/ab.html", ""},
      {"out/", ""},
      {"out/..", ""},
      {"out/\xff?", ""},
  };
  for (const Case &c : cases) {
    auto r = validate_output_path(c.path);
    if (c.name.empty()) {
      EXPECT_TRUE(r) << c.path;
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error().display(), fmt::format("Invalid path: {} ({})", c.path, c.name));
    }
  }
}

// Works on the text alone, as "/r" need not exist. Backslashes count as separators, and "." and
// doubled slashes drop out. A path that climbs above the root, is absolute or names a drive is
// refused, and the message quotes it as it was given.
TEST(ConfinedOutputPath, StaysBelowTheRoot) {
  struct Case {
    std::string_view relative, expected; // expected empty: fails naming the path
  } cases[] = {
      {"a.html", "/r/a.html"},
      {"sub/a.html", "/r/sub/a.html"},
      {"sub\\a.html", "/r/sub/a.html"},
      {"./a//b", "/r/a/b"},
      {"../x.html", ""},
      {"a/../../x", ""},
      {"a\\..\\x", ""},
      {"/etc/passwd", ""},
      {"\\x", ""},
      {"C:x", ""},
      {"c:\\x", ""},
  };
  for (const Case &c : cases) {
    auto r = confined_output_path("/r", c.relative);
    if (c.expected.empty()) {
      ASSERT_FALSE(r) << c.relative;
      EXPECT_EQ(r.error().display(),
                fmt::format("Output path leaves the output folder: {}", c.relative));
    } else {
      ASSERT_TRUE(r) << c.relative;
      EXPECT_EQ(*r, c.expected);
    }
  }
  // Not an escape, but nothing is left once the "." is dropped, hence a message of its own.
  EXPECT_EQ(confined_output_path("/r", "./").error().display(), "Output path is empty");
}

// The second write has to replace the first one's file, and the list of entries would show a
// temporary file left in the root.
TEST_F(OutputFsTest, WriteReplacesThroughATemporaryFileAndLeavesNothingElse) {
  DiskFs disk(root_);
  ASSERT_TRUE(disk.create_dir_all("sub/deeper"));
  ASSERT_TRUE(disk.write("sub/a.html", "first"));
  ASSERT_TRUE(disk.write("sub/a.html", "second"));
  EXPECT_EQ(read(fs::path(root_) / "sub/a.html"), "second");
  EXPECT_EQ(entries(), (std::vector<std::string>{"sub", "sub/a.html", "sub/deeper"}));
}

TEST_F(OutputFsTest, FailuresNameTheFileAndKeepWhatWasThere) {
  DiskFs disk(root_);
  // `write` does not make missing folders; `create_dir_all` has to be called first.
  auto missing = disk.write("nowhere/a.html", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Failed to write to file " + root_ + "/nowhere/a.html.");
  ASSERT_TRUE(missing.error().cause());
  EXPECT_EQ(missing.error().cause()->display(), "No such file or directory");

  // A folder where the file should go stays, with its content; no temporary file is left.
  fs::create_directories(fs::path(root_) / "page.html");
  std::ofstream(fs::path(root_) / "page.html" / "keep.txt") << "mine";
  auto over_folder = disk.write("page.html", "x");
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error().display(), "Failed to write to file " + root_ + "/page.html.");
  EXPECT_EQ(read(fs::path(root_) / "page.html" / "keep.txt"), "mine");
  EXPECT_EQ(entries(), (std::vector<std::string>{"page.html", "page.html/keep.txt"}));

  // A source is an input: its name need only be legal here ('?' is, on Linux).
  std::ofstream(base_ / "we?ird.png") << "image";
  ASSERT_TRUE(disk.copy((base_ / "we?ird.png").string(), "we_ird.png"));
  EXPECT_EQ(read(fs::path(root_) / "we_ird.png"), "image");
  // The dry run has to accept the same source name, or it would report a problem that the real run
  // does not have.
  ASSERT_TRUE(DryRunFs(root_).copy((base_ / "we?ird.png").string(), "we_ird.png"));
  fs::remove(fs::path(root_) / "we_ird.png");

  auto copy = disk.copy((base_ / "no-such-image.png").string(), "img.png");
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error().display(), "Failed to copy file from " +
                                        (base_ / "no-such-image.png").string() + " to " + root_ +
                                        "/img.png.");

  // A plain file stands where a parent folder is needed, so no folder can be made below it.
  std::ofstream(base_ / "blocker") << "file";
  DiskFs blocked((base_ / "blocker" / "out").string());
  auto dirs = blocked.create_dir_all("a");
  ASSERT_FALSE(dirs);
  EXPECT_EQ(dirs.error().display(),
            "Failed to create directories " + (base_ / "blocker/out/a").string() + ".");
  // Each of these concerned one file: later files are still written.
  EXPECT_FALSE(disk.storage_failure());
  EXPECT_FALSE(blocked.storage_failure());
  EXPECT_TRUE(disk.write("later.html", "x"));
}

// A folder this process cannot write into, also as root (which file modes do not stop):
// immutable where the file system allows it. False when neither can be had here.
bool make_read_only(const fs::path &folder) {
  if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    return true;
  }
  std::string command = "chattr +i '" + folder.string() + "' 2>/dev/null";
  // A non-zero status, from a missing chattr or a file system without the attribute, makes the
  // callers skip their test.
  return std::system(command.c_str()) == 0;
}

// Undoes `make_read_only`.
void release_read_only(const fs::path &folder) {
  // The attribute has to go before the modes are set, because an immutable folder refuses that
  // change too. TearDown could not empty the folder otherwise.
  std::string command = "chattr -i '" + folder.string() + "' 2>/dev/null";
  if (::geteuid() == 0)
    (void)std::system(command.c_str());
  fs::permissions(folder, fs::perms::owner_all);
}

// Results are collected first, then the folder is released, and only then are they asserted: a
// failed ASSERT leaves the test at once and would leave a folder that cannot be cleared.
TEST_F(OutputFsTest, AReadOnlyFolderFailsTheFirstWriteAndEveryLaterOneAtOnce) {
  fs::create_directories(fs::path(root_) / "sub");
  fs::path folder = fs::path(root_) / "sub";
  if (!make_read_only(folder))
    GTEST_SKIP() << "no read-only folder can be made here";
  DiskFs disk(root_);
  auto first = disk.write("sub/a.html", "x");
  auto failure = disk.storage_failure();
  auto later = disk.write("b.html", "x"); // the root itself is writable: the layer no longer tries
  // The source does not exist, yet the error must be that of the first write, which shows that the
  // copy was not even tried.
  auto copy = disk.copy((base_ / "nothing").string(), "c.png");
  release_read_only(folder);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().display(), "Failed to write to file " + root_ + "/sub/a.html.");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->display_chain(), first.error().display_chain());
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().display_chain(), first.error().display_chain());
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error().display_chain(), first.error().display_chain());
  EXPECT_EQ(entries(), std::vector<std::string>{"sub"});
}

TEST_F(OutputFsTest, NothingIsWrittenOutsideTheRoot) {
  DiskFs disk(root_);
  DryRunFs dry(root_);
  // Both layers must refuse alike, so the loop goes through their common interface; the casts give
  // the list one element type.
  for (const OutputFs *out :
       {static_cast<const OutputFs *>(&disk), static_cast<const OutputFs *>(&dry)}) {
    EXPECT_EQ(out->write("../escaped.html", "x").error().display(),
              "Output path leaves the output folder: ../escaped.html");
    EXPECT_EQ(out->write((base_ / "abs.html").string(), "x").error().display(),
              "Output path leaves the output folder: " + (base_ / "abs.html").string());
    EXPECT_FALSE(out->create_dir_all("a/../../up"));
    EXPECT_FALSE(out->copy((base_ / "src").string(), "..\\x"));
  }
  // A folder inside the root that links out of it does not lead writes out.
  fs::create_directories(base_ / "elsewhere");
  // By its text the path below stays inside the root and only the link on disk leads out, so the
  // check has to look at the real folder.
  fs::create_directory_symlink(base_ / "elsewhere", fs::path(root_) / "link");
  EXPECT_EQ(disk.write("link/a.html", "x").error().display(),
            "Output path leaves the output folder: link/a.html");
  EXPECT_TRUE(fs::is_empty(base_ / "elsewhere"));
  EXPECT_FALSE(fs::exists(base_ / "escaped.html"));
  EXPECT_FALSE(fs::exists(base_ / "up"));
}

// Two rules for links: one used as a folder is followed while its target lies inside the root, one
// in the place of the file itself is not followed.
TEST_F(OutputFsTest, LinksInsideTheRootAreFollowedAndALinkInAFilesPlaceIsReplaced) {
  DiskFs disk(root_);
  ASSERT_TRUE(disk.create_dir_all("real/deeper"));
  fs::create_directory_symlink(fs::path(root_) / "real", fs::path(root_) / "alias");
  ASSERT_TRUE(disk.write("alias/deeper/a.html", "via the alias"));
  EXPECT_EQ(read(fs::path(root_) / "real/deeper/a.html"), "via the alias");

  // The link itself is replaced by the file; what it pointed at is not written.
  fs::create_directories(base_ / "elsewhere");
  std::ofstream(base_ / "elsewhere" / "victim.txt") << "mine";
  fs::create_symlink(base_ / "elsewhere" / "victim.txt", fs::path(root_) / "page.html");
  ASSERT_TRUE(disk.write("page.html", "page"));
  EXPECT_FALSE(fs::is_symlink(fs::path(root_) / "page.html"));
  EXPECT_EQ(read(fs::path(root_) / "page.html"), "page");
  EXPECT_EQ(read(base_ / "elsewhere" / "victim.txt"), "mine");
}

// Each thread writes the same 50 names and 50 of its own, so 8 threads leave 50 + 8 * 50 = 450
// files. Writers of one name must not disturb each other's temporary files.
TEST_F(OutputFsTest, ManyThreadsFillOneFolder) {
  DiskFs disk(root_);
  ASSERT_TRUE(disk.create_dir_all("pages"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::string name = fmt::format("pages/{}.html", i);
        EXPECT_TRUE(disk.write(name, fmt::format("{}-{}", t, i)))
            << name; // the same names from every thread
        EXPECT_TRUE(disk.write(fmt::format("pages/t{}-{}.html", t, i), "x"));
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  size_t files = 0;
  for (const auto &e : fs::directory_iterator(fs::path(root_) / "pages")) {
    ++files;
    // A name starting with .qs- would be a temporary file left behind.
    EXPECT_FALSE(e.path().filename().string().starts_with(".qs-")) << e.path();
  }
  EXPECT_EQ(files, 50u + 8u * 50u);
  // Any thread may have been the last to write this page, so only the common end of the content is
  // sure: thread 3 writes "3-7" there.
  EXPECT_TRUE(read(fs::path(root_) / "pages/7.html").ends_with("-7"));
}

// A dry run is of use only if it finds the same bad names, so both layers have to give the same
// messages, with the full path below the root.
TEST_F(OutputFsTest, RealAndDryRunsValidateAlike) {
  DiskFs disk(root_);
  DryRunFs dry(root_);
  std::string long_name(kMaxOutputNameBytes + 1, 'n');
  for (const OutputFs *out :
       {static_cast<const OutputFs *>(&disk), static_cast<const OutputFs *>(&dry)}) {
    EXPECT_EQ(out->write("a?b.html", "x").error().display(),
              "Invalid path: " + root_ + "/a?b.html (a?b.html)");
    auto too_long = out->write(long_name, "x");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().display(), "File name too long (256): " + root_ + "/" + long_name);
  }
  // The dry run touches nothing.
  ASSERT_TRUE(dry.create_dir_all("new"));
  ASSERT_TRUE(dry.write("new.html", "x"));
  // The source was not created: the dry run does not look for it.
  ASSERT_TRUE(dry.copy((base_ / "src.png").string(), "img.png"));
  EXPECT_TRUE(entries().empty());
}

#ifndef _WIN32
// The folder is at least 400 bytes deep and was not made beforehand, so `create_dir_all` has to
// make the root with its parents as well as "sub".
TEST_F(OutputFsTest, ADeepOutputFolderTakesEveryFileOfItsOwnLength) {
  std::string deep = root_;
  while (deep.size() < 400)
    deep += "/a-folder-of-the-users-own";
  DiskFs disk(deep);
  ASSERT_TRUE(disk.create_dir_all("sub"));
  // Stopping 5 bytes short and adding ".html" gives exactly the longest name allowed. A temporary
  // name made by lengthening this one would not fit, so writing has to manage without that.
  std::string name = "sub/" + std::string(kMaxOutputNameBytes - 5, 'n') + ".html";
  auto written = disk.write(name, "page");
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(read(deep + "/" + name), "page");
  std::ofstream(base_ / "logo.png") << "image";
  auto copied = disk.copy((base_ / "logo.png").string(), "sub/logo.png");
  ASSERT_TRUE(copied) << copied.error().display();
  EXPECT_EQ(read(deep + "/sub/logo.png"), "image");
}
#endif

// An existing target does not stop the copy, and the list of entries shows that no temporary file
// stays.
TEST_F(OutputFsTest, CopyReplacesTheTarget) {
  std::ofstream(base_ / "logo.png") << "image";
  DiskFs disk(root_);
  ASSERT_TRUE(disk.write("logo.png", "old"));
  ASSERT_TRUE(disk.copy((base_ / "logo.png").string(), "logo.png"));
  EXPECT_EQ(read(fs::path(root_) / "logo.png"), "image");
  EXPECT_EQ(entries(), std::vector<std::string>{"logo.png"});
}

// ---- the list of what a build wrote ----

TEST_F(OutputFsTest, TheListingHoldsWhatWasWrittenAndNothingElseOfTheFolder) {
  // Files of an earlier build and of the user, which no write of this one names.
  fs::create_directories(fs::path(root_) / "old");
  std::ofstream(fs::path(root_) / "notes-private.txt") << "mine";
  std::ofstream(fs::path(root_) / "old/old-page.html") << "stale";
  std::ofstream(base_ / "logo.png") << "image";
  DiskFs disk(root_);
  // Passes calls on to the layer it wraps and notes a file only when the call succeeded.
  ListingFs listing(disk);
  EXPECT_EQ(listing.root(), root_);
  ASSERT_TRUE(listing.create_dir_all("api/deep"));
  ASSERT_TRUE(listing.write("index.html", "x"));
  ASSERT_TRUE(listing.write("api\\A.html", "x"));   // one name however it is spelt
  ASSERT_TRUE(listing.write("./api//A.html", "y")); // and once when written again
  ASSERT_TRUE(listing.copy((base_ / "logo.png").string(), "api/deep/logo.png"));
  EXPECT_FALSE(listing.write("missing/B.html", "x")); // no folder: not written, not listed
  EXPECT_FALSE(listing.write("../outside.html", "x"));
  EXPECT_FALSE(listing.copy((base_ / "no-such.png").string(), "gone.png"));
  EXPECT_FALSE(listing.write("a?b.html", "x"));
  // Four successful calls give three names, as both spellings of api/A.html count as one. The list
  // is sorted, and the folders made by `create_dir_all` are not in it.
  EXPECT_EQ(listing.files(),
            (std::vector<std::string>{"api/A.html", "api/deep/logo.png", "index.html"}));
  EXPECT_EQ(read(fs::path(root_) / "api/A.html"), "y");
  // The refusals above concerned single files, so none of them counts as a failure of the storage.
  EXPECT_FALSE(listing.storage_failure());

  // A dry run lists what it would write, and writes nothing.
  DryRunFs dry((base_ / "dry").string());
  ListingFs dry_listing(dry);
  ASSERT_TRUE(dry_listing.write("index.html", "x"));
  ASSERT_TRUE(dry_listing.copy((base_ / "logo.png").string(), "images/logo.png"));
  EXPECT_EQ(dry_listing.files(), (std::vector<std::string>{"images/logo.png", "index.html"}));
  EXPECT_FALSE(fs::exists(base_ / "dry"));
}

TEST_F(OutputFsTest, TheListingKeepsTheStoragesFailure) {
  fs::create_directories(fs::path(root_) / "sub");
  if (!make_read_only(fs::path(root_) / "sub"))
    GTEST_SKIP() << "no read-only folder can be made here";
  DiskFs disk(root_);
  ListingFs listing(disk);
  EXPECT_FALSE(listing.write("sub/a.html", "x"));
  // Asked for through the wrapper while the folder is still locked; the release comes before the
  // first ASSERT, so an early exit does not leave it locked.
  auto failure = listing.storage_failure();
  release_read_only(fs::path(root_) / "sub");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->display(), "Failed to write to file " + root_ + "/sub/a.html.");
  // The root can be written, but the failure sticks, so this write is refused and nothing gets
  // listed.
  EXPECT_FALSE(listing.write("b.html", "x"));
  EXPECT_TRUE(listing.files().empty());
}

TEST_F(OutputFsTest, ManyThreadsFillOneListing) {
  DiskFs disk(root_);
  ListingFs listing(disk);
  ASSERT_TRUE(listing.create_dir_all("pages"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(listing.write(fmt::format("pages/{}.html", i), "x")); // from every thread
        EXPECT_TRUE(listing.write(fmt::format("pages/t{}-{}.html", t, i), "x"));
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  std::vector<std::string> files = listing.files();
  // The 50 shared names are written by 8 threads but listed once each, beside the 8 * 50 names of
  // their own.
  EXPECT_EQ(files.size(), 50u + 8u * 50u);
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  // In a sorted list equal names are neighbours, so this finds any duplicate.
  EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());
}

} // namespace
} // namespace quillstone::docgen
