// INI files: reading without case, keeping what nobody owns, replacing the file whole.
#include "corvane/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"

namespace corvane::ini {
namespace {

namespace fs = std::filesystem;

// Runs TMemIniFile against real files in a temporary folder: a test writes a text, loads it, edits
// it in memory and compares the bytes on disk after UpdateFile. Edits reach the disk only through
// UpdateFile. The folder is named after the process id, so two TempDir objects alive at once in
// one process would share it, and the first to go would delete it for both.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("corvane-ini-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string Write(const std::string &name, const std::string &text) const {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed to a reader.
    std::ofstream(path / name, std::ios::binary) << text;
    return (path / name).string();
  }
};

std::string ReadAll(const fs::path &path) {
  // Binary mode and no trimming, so that line ends and the byte order mark take part in the
  // comparisons.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IniFile, ReadsWithoutCaseAndWithDefaults) {
  TempDir dir;
  TMemIniFile ini(dir.Write("Settings.ini", "[Update]\nAutoCheck = 0 \r\n[Numbers]\n"
                                            "a=12\nb= -3 \nc=+4\nd=x\ne=99999999999\nf=\ng=0x10\n"
                                            "h=2147483647\na=7\n[numbers]\ni=1\n"));
  EXPECT_TRUE(ini.SectionExists("update"));
  EXPECT_FALSE(ini.SectionExists("Log"));
  EXPECT_EQ(ini.ReadString("UPDATE", "autocheck", "1"), "0");
  EXPECT_EQ(ini.ReadString("Update", "AutoDownload", "1"), "1");
  EXPECT_EQ(ini.ReadString("Log", "Level", "Off"), "Off");
  // The default is 5, so a 5 here means the value was absent or refused: x, the empty f, 0x10, and
  // 99999999999, which exceeds 32 bits. The largest int32_t, 2147483647, is still read. Key a
  // gives 12 and not the later 7, and i gives 5 because it stands only in the second [numbers]
  // section.
  struct {
    const char *key;
    int32_t expected;
  } cases[] = {{"a", 12}, {"b", -3}, {"c", 4},          {"d", 5},  {"e", 5},
               {"f", 5},  {"g", 5},  {"h", 2147483647}, {"zz", 5}, {"i", 5}};
  for (const auto &c : cases)
    EXPECT_EQ(ini.ReadInteger("Numbers", c.key, 5), c.expected)
        << c.key; // first section and key win
}

TEST(IniFile, EditsKeepForeignLinesAndSections) {
  TempDir dir;
  std::string path =
      dir.Write("LastRun.ini", "\xEF\xBB\xBF; written by hand\n"
                               "[Other]\nkeep = me\nnot an entry\n\n"
                               "[TfrmDocExplorer]\n  left=1\nTop=2\n\n; trailing note\n"
                               "[Last]\nx=y");
  TMemIniFile ini(path);
  ini.WriteInteger("tfrmdocexplorer", "LEFT", 10);   // replaced in place, spelling kept
  // The new line lands between Top=2 and the blank line, so the trailing note keeps its place at
  // the end of the section.
  ini.WriteInteger("TfrmDocExplorer", "Width", 640); // after the section's last key
  ini.WriteString("New", "Name", "Größe");           // a new section at the end
  ini.UpdateFile();
  // The input had bare line feeds and none after x=y; the output ends each line with CR LF, while
  // the byte order mark, the comments and the line that is no entry come through unchanged.
  EXPECT_EQ(ReadAll(path),
            "\xEF\xBB\xBF; written by hand\r\n"
            "[Other]\r\nkeep = me\r\nnot an entry\r\n\r\n"
            "[TfrmDocExplorer]\r\n  left=10\r\nTop=2\r\nWidth=640\r\n\r\n; trailing note\r\n"
            "[Last]\r\nx=y\r\n[New]\r\nName=Größe\r\n");
  TMemIniFile again(path);
  EXPECT_EQ(again.ReadString("new", "name", ""), "Größe");
  EXPECT_EQ(again.ReadInteger("TfrmDocExplorer", "Left", 0), 10);
}

TEST(IniFile, UpdateFileReplacesTheFileWhole) {
  TempDir dir;
  std::string path = dir.Write("Settings.ini", "[Log]\r\nLevel=Off\r\n");
  // A hard link is a second name for the same file data. Writing in place would change the text
  // under both names, whereas putting a new file at the path leaves this name on the old data.
  fs::create_hard_link(path, dir.path / "before.ini");
  TMemIniFile ini(path);
  ini.WriteString("Log", "Level", "Debug");
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(path), "[Log]\r\nLevel=Debug\r\n");
  // The old file was replaced, not rewritten: another name of it still has the old text.
  EXPECT_EQ(ReadAll(dir.path / "before.ini"), "[Log]\r\nLevel=Off\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
            2); // no temporary left
}

TEST(IniFile, UpdateFileKeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  // The umask is fixed so that the results don't depend on the environment. With 022 a mode of
  // 0664 would shrink to 0644 if it were merely requested at creation, so that case shows the mode
  // is carried over in full. A new file gets 0666 less 022, which is 0644. The umask belongs to
  // the whole process, hence the restore at the end.
  mode_t old_umask = ::umask(022);
  for (mode_t mode : {0600, 0640, 0444, 0664}) {
    std::string path = dir.Write("Settings.ini", "[Log]\r\nLevel=Off\r\n");
    fs::permissions(path, static_cast<fs::perms>(mode));
    TMemIniFile ini(path);
    ini.WriteString("Log", "Level", "Debug");
    ini.UpdateFile();
    EXPECT_EQ(static_cast<mode_t>(fs::status(path).permissions()), mode) << std::oct << mode;
    EXPECT_EQ(ReadAll(path), "[Log]\r\nLevel=Debug\r\n");
    // Each round starts with no file: the one left with mode 0444 could not be opened for writing
    // by an ordinary user in the next round.
    fs::remove(path);
  }
  // A new file gets the default mode, less the umask.
  TMemIniFile fresh((dir.path / "LastRun.ini").string());
  fresh.WriteInteger("LastRun", "Build", 1);
  fresh.UpdateFile();
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.path / "LastRun.ini").permissions()), 0644u);
  ::umask(old_umask);
}

TEST(IniFile, MissingFileAndFailures) {
  TempDir dir;
  // A path with no file loads as an empty document and raises nothing; UpdateFile then creates the
  // file.
  TMemIniFile fresh((dir.path / "UpdateSchedule.ini").string());
  EXPECT_FALSE(fresh.SectionExists("UpdateSchedule"));
  EXPECT_EQ(fresh.ToText(), "");
  fresh.WriteInteger("UpdateSchedule", "RemindCount", 2);
  fresh.UpdateFile();
  EXPECT_EQ(ReadAll(dir.path / "UpdateSchedule.ini"), "[UpdateSchedule]\r\nRemindCount=2\r\n");

  TMemIniFile nowhere((dir.path / "no/such/folder/x.ini").string());
  nowhere.WriteInteger("A", "B", 1);
  try {
    nowhere.UpdateFile();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError &e) {
    EXPECT_NE(e.Message().find("Cannot write"), std::string::npos) << e.Message();
  }
  // A folder at the path is an error already in the constructor, unlike a missing file.
  fs::create_directories(dir.path / "a-folder/inside");
  EXPECT_THROW(TMemIniFile((dir.path / "a-folder").string()), EInOutError);

  // Each row would read back as something else if it were written. For instance, key k=v with
  // value v gives the line k=v=v, which splits at the first equals sign into key k; a line break
  // in a section name or value would start a further line.
  const struct {
    const char *section;
    const char *key;
    const char *value;
  } bad[] = {{"A", "B", "two\r\nlines"}, {"A\n[B]", "B", "v"}, {"A", "k=v", "v"},
             {"A", "[B]", "v"},          {"A", " ", "v"},      {"A", ";k", "v"}};
  for (const auto &b : bad)
    EXPECT_THROW(fresh.WriteString(b.section, b.key, b.value), EArgumentException) << b.key;
  EXPECT_EQ(fresh.ToText(), "[UpdateSchedule]\r\nRemindCount=2\r\n"); // nothing of them was taken
}

} // namespace
} // namespace corvane::ini
