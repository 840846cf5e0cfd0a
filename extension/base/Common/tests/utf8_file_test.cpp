// SaveUtf8File: the bytes it writes, and what a failure leaves behind.
#include "corvane/utf8_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"

namespace corvane::utils {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" and the mark exactly as stored. A file that cannot be opened reads as
// an empty string, the same as an empty file.
std::string ReadBytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so the bytes are in place before the caller goes on. Earlier content is truncated.
void WriteBytes(const fs::path &file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting is what makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

class SaveUtf8FileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart; the removal that follows
    // clears what an earlier run with the same id may have left.
    root_ = fs::temp_directory_path() / ("corvane-utf8-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SaveUtf8FileTest, WritesTheMarkAndTheTextIntoNewFolders) {
  // The empty text still gets the three mark bytes. In the last case the expected literal is split
  // after \xBF because a hex escape takes every hex digit that follows, and the "caf" would be
  // read as part of it.
  struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"<p>x</p>", "\xEF\xBB\xBF<p>x</p>"},
      {"", "\xEF\xBB\xBF"},
      {"caf\xC3\xA9\r\n\xE2\x80\xA8", "\xEF\xBB\xBF"
                                      "caf\xC3\xA9\r\n\xE2\x80\xA8"},
  };
  for (const auto &c : cases) {
    fs::path file = root_ / "Corvane/Quillstone/6.0/Start.html";
    // Clearing the tree makes each round create Corvane, Quillstone and 6.0 again.
    fs::remove_all(root_ / "Corvane");
    SaveUtf8File(file.string(), c.text);
    EXPECT_EQ(ReadBytes(file), c.bytes) << c.text;
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"Start.html"})
        << "no file left over";
  }
}

TEST_F(SaveUtf8FileTest, ReplacesALongerFileWholeAndKeepsItsPermissions) {
  fs::path file = root_ / "Start.html";
  // The new content is 6 bytes, so writing over the old 4096 without truncating would leave 4090
  // of them behind.
  WriteBytes(file, std::string(4096, 'o'));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  SaveUtf8File(file.string(), "new");
  EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBFnew");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Start.html"});
}

// A write that fails midway (the file-size limit stands for a full disk; it holds for
// root too) leaves the old file as it was.
TEST_F(SaveUtf8FileTest, AFailedWriteLeavesTheOldFile) {
  fs::path file = root_ / "Start.html";
  WriteBytes(file, "old page");
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with "File too large"
  // instead.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so the process may raise it again afterwards. The 8 bytes of
  // the old page fit within 64, the new text does not.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Stays empty when nothing is thrown, so the comparison below then fails. Checking waits until
  // the limit and the signal handler are restored.
  std::string message;
  try {
    SaveUtf8File(file.string(), std::string(4096, 'n'));
  } catch (const EInOutError &e) {
    message = e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(message, "Cannot write the file: \"" + file.string() + "\": File too large");
  EXPECT_EQ(ReadBytes(file), "old page");
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Start.html"})
      << "the temporary file is removed";
}

TEST_F(SaveUtf8FileTest, TargetsThatCannotBeWritten) {
  // The target name is taken by a folder with a child, which must survive the failed save.
  fs::create_directories(root_ / "Start.html/inner");
  WriteBytes(root_ / "blocker", "a file where a folder should be");
  // The second message names the parent that cannot become a folder, not the file asked for.
  struct {
    fs::path file;
    std::string message;
  } cases[] = {
      {root_ / "Start.html",
       "Cannot write the file: \"" + (root_ / "Start.html").string() + "\": Is a directory"},
      {root_ / "blocker/Start.html",
       "Cannot access or create the path: \"" + (root_ / "blocker").string() + "\""},
  };
  for (const auto &c : cases) {
    try {
      SaveUtf8File(c.file.string(), "x");
      ADD_FAILURE() << c.file << " was written";
    } catch (const EInOutError &e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_TRUE(fs::is_directory(root_ / "Start.html/inner"));
  EXPECT_EQ(ReadBytes(root_ / "blocker"), "a file where a folder should be");
  // The sort is by byte value, so the capital "S" comes before the small "b".
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Start.html", "blocker"}));
}

} // namespace
} // namespace corvane::utils
