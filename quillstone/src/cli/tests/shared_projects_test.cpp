// A documentation project that names the same project many times is checked as if it
// named it once: one database project per main source, its units analysed once.
#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

TEST_F(Program, SourcesNamingTheSameProjectAreCheckedOnce) {
  fs::path sample = fs::canonical(dir_) / "sample";
  // Spelled as written in the sample, in another case, through "." and "..", many times.
  std::string more;
  for (int i = 0; i < 2000; ++i)
    more += "<Source>AcmeCore.dpk</Source><Source>SampleApp.dpr</Source>";
  more += "<Source>acmecore.DPK</Source><Source>.\\SampleApp.dpr</"
          "Source><Source>Source\\..\\AcmeCore.dpk</Source>";
  copy_sample(sample, {{"Sample.qsproj", "<Source>SampleApp.dpr</Source>",
                        "<Source>SampleApp.dpr</Source>" + more}});
  std::string dir = sample.string();
  auto r = run({"check", "--manifest-path", dir + "/Sample.qsproj"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, sample_check_err(dir));
}

TEST_F(Program, CopiesOfAProjectInOtherFoldersAreCheckedEach) {
  fs::path root = fs::canonical(dir_);
  copy_sample(root / "b", {});
  std::vector<Edit> edits = kMended;
  edits.push_back({"Sample.qsproj", "<Source>SampleApp.dpr</Source>",
                   "<Source>..\\b\\AcmeCore.dpk</Source><Source>AcmeCore.dpk</Source>"});
  copy_sample(root / "a", edits);
  std::string manifest = (root / "a/Sample.qsproj").string();
  auto r = run({"check", "--manifest-path", manifest}, dir_);
  EXPECT_EQ(r.status, 1);
  // The mended copy has no problem; the other one its two.
  EXPECT_EQ(r.err,
            "    Checking " + manifest + "\n" + "     Parsing AcmeCore (" +
                (root / "a/AcmeCore.dpk").string() + ")\n" + "     Parsing AcmeCore (" +
                (root / "b/AcmeCore.dpk").string() + ")\n" +
                "\nWarning: Bad XML documentation comment\n"
                "--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved 'TShapeRenderer.Paint'\n"
                "\nWarning: Bad XML documentation comment\n"
                "--> Acme.Geometry.Polygons.pas:91:39: Mismatched end tag: expected </summary>, "
                "found </sumary>\n\n"
                "Error: 2 errors found.\n");
}

} // namespace
