#include "kestrine/analysis/doc_render.h"

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doc_fixture.h"
#include "kestrine/db/loc_table.h"
#include "support/xml_escape.h"
#include "test_db.h"

namespace kestrine::analysis::doc {
namespace {

using db::testing::in_query;
using types::SymKind;
using Tag = SymKind::Tag;

// "offset: message" of every diagnostic, one per line.
std::string diagnostics_text(const RenderedDoc &r) {
  std::string out;
  for (const RenderDiagnostic &d : r.diagnostics)
    out += std::to_string(d.offset) + ": " + d.message + "\n";
  return out;
}

class Render : public ::testing::Test {
protected:
  static constexpr const char *kText = "unit Shapes;\ninterface\ntype\n  TShape = class end;\n";

  Render() : unit(db, "/proj/src/Shapes.pas", kText) {}

  // Runs `f` with a unit holding TShape (declared at line 3) and the documented symbol.
  void with_unit(const std::function<void()> &f) {
    in_query(db, 1, [&] {
      unit.build("Shapes");
      shape = unit.add("TShape", SymKind::simple(Tag::Type), unit.sym(), "");
      uint32_t at = static_cast<uint32_t>(std::string_view(kText).find("TShape"));
      db.unit_data_for_update(unit.unit())
          .decl_locations.push_keyed(shape, main_file_pos(at), main_file_pos(at + 18),
                                     main_file_pos(at), 6);
      documented = unit.add("Draw", SymKind::method(types::MethodKind::Procedure), unit.sym(), "");
      f();
    });
  }

  RenderedDoc render(std::string_view text, CrefPolicy crefs,
                     std::optional<std::string_view> resources = {}, ImagePolicy images = {}) {
    return render_doc_xml(db, documented, text, "/proj/src", resources, crefs, scratch, images);
  }

  // Resolves "TShape" and nothing else.
  CrefPolicy resolving(bool allow_unresolved = false) {
    return CrefPolicy{
        true, allow_unresolved, [this](db::Database &, types::SymId, const xmldoc::Cref &c) {
          return c.path.size() == 1 && c.path[0].ident == "TShape" ? shape : types::SymId();
        }};
  }

  db::Database db;
  testing::DocUnit unit;
  types::SymId shape, documented;
  std::string scratch;
};

TEST_F(Render, CrefsAreRewrittenAndChecked) {
  with_unit([&] {
    struct Case {
      const char *comment;
      bool resolve, allow;
      const char *text;
      const char *diagnostics;
    } cases[] = {
        {R"(<see href="u" cref="X"/>)", true, false, R"(<see href="u" cref="X"/>)", ""},
        {R"(<p><see cref="TShape"/></p>)", true, false,
         R"(<p><see cref="T:Shapes.TShape" data-cref="TShape"/></p>)", ""},
        {R"(<seealso cref='TShape'>s</seealso>)", true, false,
         R"(<seealso cref="T:Shapes.TShape" data-cref="TShape">s</seealso>)", ""},
        {R"(<see cref="Nope"/>)", true, false, R"(<see cref="!:Nope" data-cref="Nope"/>)",
         "0: Cref unresolved 'Nope'\n"},
        {R"(<see cref="Nope"/>)", true, true, R"(<see cref="!:Nope" data-cref="Nope"/>)", ""},
        {R"(x <exception cref="TList{T}"/>)", true, false,
         R"(x <exception cref="!:TList&lt;T&gt;" data-cref="TList{T}"/>)",
         "2: Cref unresolved 'TList{T}'\n"},
        {R"(<see cref="U|Gone"/>)", true, true, R"(<see cref="!:U.Gone" data-cref="U|Gone"/>)", ""},
        {R"(<see langword="nil"/>)", true, false, R"(<see langword="nil"/>)",
         "0: Xml doc syntax error: cref attribute is required\n"},
        {R"(<see langword="nil"/><see cref="Nope"/>)", false, false,
         R"(<see langword="nil"/><see cref="Nope"/>)", ""},
        {R"(<see cref="a &amp b"/>)", true, false, R"(<see cref="a &amp b"/>)",
         "0: Xml doc syntax error: Error while escaping character at range 2..8: Cannot find ';' "
         "after '&'\n"},
        {R"(<see cref="A."/>)", true, false, R"(<see cref="A."/>)", nullptr},
    };
    for (const Case &c : cases) {
      RenderedDoc r = render(c.comment, c.resolve ? resolving(c.allow) : CrefPolicy{});
      EXPECT_EQ(r.text, c.text) << c.comment;
      if (c.diagnostics) {
        EXPECT_EQ(diagnostics_text(r), c.diagnostics) << c.comment;
      }
      EXPECT_TRUE(r.well_formed) << c.comment;
    }
    // A cref the parser refuses: the element stays and the parser's message is shown.
    RenderedDoc bad = render(R"(<see cref="A."/>)", resolving());
    ASSERT_EQ(bad.diagnostics.size(), 1u);
    EXPECT_TRUE(bad.diagnostics[0].message.starts_with("Cref syntax error 'A.': "))
        << bad.diagnostics[0].message;
    EXPECT_TRUE(
        std::holds_alternative<DocCommentError::CrefSyntaxError>(bad.diagnostics[0].error.value));
  });
}

TEST_F(Render, ResolvedCrefsCarryTheTargetAndItsLocation) {
  with_unit([&] {
    RenderedDoc r = render(R"(<see cref="TShape"/><see cref="TShape">again</see>)", resolving());
    ASSERT_EQ(r.crefs.size(), 1u);
    const ResolvedCref &c = r.crefs.at("T:Shapes.TShape");
    EXPECT_EQ(c.cref, "TShape");
    EXPECT_EQ(c.full_name, "Shapes.TShape");
    ASSERT_TRUE(c.location.has_value());
    EXPECT_EQ(c.location->target_uri, "file:///proj/src/Shapes.pas");
    EXPECT_EQ(c.location->target_range, (LspRange{{3, 2}, {3, 20}}));
    EXPECT_EQ(c.location->target_selection_range, (LspRange{{3, 2}, {3, 8}}));
    EXPECT_FALSE(c.location->origin_selection_range.has_value());
  });
}

TEST_F(Render, SyntaxProblems) {
  with_unit([&] {
    struct Case {
      const char *comment;
      const char *diagnostics;
      bool well_formed;
    } cases[] = {
        {"<summary>a &nbsp; b</summary>", "11: Unresolved entity reference 'nbsp'\n", true},
        {"<summary>&lt;&#x41;&#65;&amp;</summary>", "", true},
        {"<summary>&#0;</summary>", "9: Unresolved entity reference '#0'\n", true},
        {"<summary>x</sumary>", "10: Mismatched end tag: expected </summary>, found </sumary>\n",
         false},
        {"<summary>open", "0: Missing end tag for element 'summary'\n", false},
        // After a reader error the elements left open are not reported again.
        {"<summary><b>x</summary>", "13: Mismatched end tag: expected </b>, found </summary>\n",
         false},
        {"<para <b>x</b>",
         "0: Invalid start tag.\n10: Mismatched end tag: expected </para>, found </b>\n", false},
        {"a & b", "2: Unescaped '&': a reference must have the form &name; or &#number;\n", false},
        {"<summary>\xff</summary>", "9: invalid utf-8 sequence in text\n", false},
        {"<!-- c --><![CDATA[<x>]]><?pi d?>", "", true},
        // Markup of a whole document cannot stand inside a page.
        {"<!DOCTYPE html><html><body>x</body></html>",
         "0: A document type declaration is not allowed in a comment\n", false},
        {"<summary>x</summary><?xml version=\"1.0\"?>",
         "20: An XML declaration is not allowed in a comment\n", false},
    };
    for (const Case &c : cases) {
      RenderedDoc r = render(c.comment, resolving());
      EXPECT_EQ(diagnostics_text(r), c.diagnostics) << c.comment;
      EXPECT_EQ(r.well_formed, c.well_formed) << c.comment;
      EXPECT_EQ(r.text, c.comment) << "events are written as they came";
    }
  });
}

// A comment that is not well-formed keeps its text without markup, escaped, for a page to
// show; a well-formed one has none.
TEST_F(Render, TextOfCommentsThatAreNotWellFormed) {
  with_unit([&] {
    struct Case {
      const char *comment;
      const char *flat_text;
    } cases[] = {
        {"<summary>Removes all.</sumary>", "Removes all."},
        {"<summary>\n  a &lt; b &amp; &nbsp;<![CDATA[<x>]]></para>\n</summary>",
         "a &lt; b &amp; &amp;nbsp;&lt;x&gt;"},
        {"<summary>x & y</summary>", "x &amp; y"},
        {"<!DOCTYPE html><html><body>A page</body></html>", "A page"},
        {"<summary><b>unclosed</b", "unclosed"},
        {"<summary><b/></sumary>", ""},
        {"<summary>fine</summary>", ""},
    };
    for (const Case &c : cases)
      EXPECT_EQ(render(c.comment, {}).flat_text, c.flat_text) << c.comment;
  });
}

// A comment nested too deep for a page is reported once, where the first element too
// deep starts, and is not kept.
TEST_F(Render, DeeplyNestedComment) {
  with_unit([&] {
    auto nested = [](size_t depth) {
      std::string text;
      for (size_t i = 0; i < depth; ++i)
        text += "<b>";
      text += "deep";
      for (size_t i = 0; i < depth; ++i)
        text += "</b>";
      return text;
    };
    struct Case {
      size_t depth;
      const char *diagnostics;
      bool well_formed;
    } cases[] = {
        {200, "", true},
        {201, "600: Elements nested deeper than 200 levels\n", false},
        {1000, "600: Elements nested deeper than 200 levels\n", false},
    };
    for (const Case &c : cases) {
      std::string comment = nested(c.depth);
      RenderedDoc r = render(comment, {});
      EXPECT_EQ(diagnostics_text(r), c.diagnostics) << c.depth;
      EXPECT_EQ(r.well_formed, c.well_formed) << c.depth;
      EXPECT_EQ(r.text, comment) << c.depth;
    }
  });
}

// Whatever the markup, the pass ends and writes the comment back byte for byte when it
// has nothing to rewrite (resolution off, no images).
TEST_F(Render, MalformedMarkupIsCopiedVerbatim) {
  with_unit([&] {
    for (const char *comment : {"<",
                                "<a",
                                "</",
                                "</>",
                                "<!--",
                                "<![CDATA[x",
                                "<?",
                                "<?xml",
                                "<!DOCTYPE x [",
                                "<!x>",
                                "&",
                                "&#;",
                                "&#xZZ;",
                                "&a",
                                "<a b='>",
                                "<a b=\"1\" b=\"2\">",
                                "<see cref=",
                                "a]]>b",
                                "</a></b>",
                                "<a><b></a></b>",
                                "<1/>",
                                "<a\n/>",
                                "x\r\n/// y"}) {
      RenderedDoc r = render(comment, {});
      EXPECT_EQ(r.text, comment);
    }
  });
}

TEST_F(Render, SummaryAndExclude) {
  with_unit([&] {
    RenderedDoc r = render("<summary>S <b>b</b></summary>\n<remarks>R</remarks>", {});
    ASSERT_TRUE(r.has_summary);
    EXPECT_EQ(r.text.substr(r.summary_start, r.summary_end - r.summary_start),
              "<summary>S <b>b</b></summary>");
    EXPECT_FALSE(render("<summary>never closed", {}).has_summary);
    EXPECT_FALSE(render("<remarks/>", {}).has_summary);
    EXPECT_TRUE(render("<exclude/>", {}).exclude);
    EXPECT_FALSE(render("<exclude></exclude>", {}).exclude);
  });
}

TEST_F(Render, ImagesAreCopiedOnlyFromTheProject) {
  with_unit([&] {
    std::vector<std::string> roots{"/proj"};
    absl::flat_hash_map<std::string, std::string> targets;
    ImagePolicy images{&roots, &targets};
    struct Case {
      const char *comment;
      const char *text;
      std::vector<ImageRef> images;
      const char *diagnostics;
    } cases[] = {
        {R"(<img src="img\a.png" alt='A "q"'/>)",
         R"(<img src="resources/a.png" alt='A "q"'/>)",
         {{"/proj/src/img/a.png", "resources/a.png"}},
         ""},
        {R"(<img src="https://x.org/a.png"/>)", R"(<img src="https://x.org/a.png"/>)", {}, ""},
        // A line break or tab in a source stays a reference inside the attribute value.
        {R"(<img src="https://x.org/a&#xA;b&#x9;'.png"/>)",
         R"(<img src="https://x.org/a&#xA;b&#x9;'.png"/>)",
         {},
         ""},
        {R"(<img src="../doc/./b.png">t</img>)",
         R"(<img src="resources/b.png">t</img>)",
         {{"/proj/doc/b.png", "resources/b.png"}},
         ""},
        {R"(<img src="../../../etc/passwd"/>)",
         "<img/>",
         {},
         "0: Image source '../../../etc/passwd' lies outside the project's folders\n"},
        {R"(<img alt="x" src="/etc/passwd"/>)",
         R"(<img alt="x"/>)",
         {},
         "0: Image source '/etc/passwd' lies outside the project's folders\n"},
        {R"(<img src="a &amp b.png"/>)", "<img/>", {}, ""},
        // Same file name, other folder: a target of its own; the same file again: its target.
        {R"(<img src="one/x.png"/><img src="two/x.png"/><img src="one/x.png"/>)",
         R"(<img src="resources/x.png"/><img src="resources/x-2.png"/><img src="resources/x.png"/>)",
         {{"/proj/src/one/x.png", "resources/x.png"},
          {"/proj/src/two/x.png", "resources/x-2.png"},
          {"/proj/src/one/x.png", "resources/x.png"}},
         ""},
    };
    for (const Case &c : cases) {
      RenderedDoc r = render(c.comment, {}, "resources", images);
      EXPECT_EQ(r.text, c.text) << c.comment;
      EXPECT_EQ(r.images, c.images) << c.comment;
      EXPECT_EQ(diagnostics_text(r), c.diagnostics) << c.comment;
    }
    // Targets are remembered across passes of one run.
    EXPECT_EQ(render(R"(<img src="three/x.png"/>)", {}, "resources", images).text,
              R"(<img src="resources/x-3.png"/>)");
    // Without a resources folder the target is the source itself.
    RenderedDoc plain = render(R"(<img src="c.png"/>)", {}, std::nullopt, images);
    EXPECT_EQ(plain.text, R"(<img src="/proj/src/c.png"/>)");
  });
}

// Sources on disk: only regular files whose first bytes are an image's are taken; a file
// that cannot be read is reported and kept, so that the copy fails where the build
// reports it.
TEST_F(Render, ImageFilesMustHoldImages) {
  namespace fs = std::filesystem;
  fs::path dir =
      fs::path(::testing::TempDir()) / ("doc_render_images_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "two");
  auto put = [&](const std::string &name, std::string_view bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put("a.png", std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  put("a.gif", "GIF89a\x01\0\x01\0");
  put("a.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF");
  put("a.bmp", std::string_view("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18));
  put("a.ico", std::string_view("\0\0\1\0\1\0\x10\x10", 8));
  put("a.webp", std::string_view("RIFF\x24\0\0\0WEBPVP8 ", 16));
  put("a.svg", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg>\n<svg "
               "xmlns=\"http://www.w3.org/2000/svg\"/>");
  put("key.txt", "-----BEGIN PRIVATE KEY-----\n");
  put("key.png", "password=hunter2\n");
  put("BMtext.bmp", "BMW is a car, not a bitmap\n");
  put("page.svg", "<html><body>svg</body></html>");
  put("empty.png", "");
  put("one/x.png", std::string_view("\x89PNG\r\n\x1a\n", 8));
  put("two/x.png", "GIF87a");
  put("we?ird.png", "GIF87a");
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.png");
  fs::create_symlink(dir / "a.png", dir / "linked.png");
  std::string base = dir.string();

  with_unit([&] {
    std::vector<std::string> roots{base};
    absl::flat_hash_map<std::string, std::string> targets;
    ImagePolicy images{&roots, &targets, true};
    struct Case {
      const char *src;
      const char *target; // none: refused
      const char *diagnostic;
    } cases[] = {
        {"a.png", "resources/a.png", ""},
        {"a.gif", "resources/a.gif", ""},
        {"a.jpg", "resources/a.jpg", ""},
        {"a.bmp", "resources/a.bmp", ""},
        {"a.ico", "resources/a.ico", ""},
        {"a.webp", "resources/a.webp", ""},
        {"a.svg", "resources/a.svg", ""},
        {"linked.png", "resources/linked.png", ""},
        {"one/x.png", "resources/x.png", ""},
        {"two/x.png", "resources/x-2.png", ""},
        {"we?ird.png", "resources/we_ird.png", ""},
        {"key.txt", nullptr, "Image source 'key.txt' is not an image"},
        {"key.png", nullptr, "Image source 'key.png' is not an image"},
        {"BMtext.bmp", nullptr, "Image source 'BMtext.bmp' is not an image"},
        {"page.svg", nullptr, "Image source 'page.svg' is not an image"},
        {"empty.png", nullptr, "Image source 'empty.png' is not an image"},
        {"fifo.png", nullptr, "Image source 'fifo.png' is not a regular file"},
        {"zero.png", nullptr, "Image source 'zero.png' lies outside the project's folders"},
        {"one", nullptr, "Image source 'one' is not a regular file"},
        {"missing.png", "resources/missing.png",
         "Image source 'missing.png' cannot be read: No such file or directory"},
    };
    for (const Case &c : cases) {
      std::string comment = fmt::format(R"(<img src="{}" alt="text"/>)", c.src);
      RenderedDoc r =
          render_doc_xml(db, documented, comment, base, "resources", {}, scratch, images);
      std::string expected_diagnostics = *c.diagnostic ? fmt::format("0: {}\n", c.diagnostic) : "";
      EXPECT_EQ(diagnostics_text(r), expected_diagnostics) << c.src;
      if (c.target) {
        EXPECT_EQ(r.text, fmt::format(R"(<img src="{}" alt="text"/>)",
                                      xml_writer::escape_attr_value(c.target).view()))
            << c.src;
        EXPECT_EQ(r.images, (std::vector<ImageRef>{{base + "/" + c.src, c.target}})) << c.src;
      } else {
        EXPECT_EQ(r.text, R"(<img alt="text"/>)") << c.src << ": the text alternative stays";
        EXPECT_TRUE(r.images.empty()) << c.src;
      }
    }
    // A device inside the allowed folders is refused as well, without being read.
    std::vector<std::string> devices{"/dev"};
    RenderedDoc zero =
        render_doc_xml(db, documented, R"(<img src="/dev/zero"/>)", base, "resources", {}, scratch,
                       ImagePolicy{&devices, &targets, true});
    EXPECT_EQ(diagnostics_text(zero), "0: Image source '/dev/zero' is not a regular file\n");
    EXPECT_TRUE(zero.images.empty());
  });
  fs::remove_all(dir);
}

TEST(CrefDisplayText, ReplacesSeparatorsAndBraces) {
  EXPECT_EQ(cref_display_text("System.Classes|TList{T}.Add"), "System.Classes.TList<T>.Add");
  EXPECT_EQ(cref_display_text("plain"), "plain");
}

TEST(PathToFileUrl, AbsolutePathsOnly) {
  EXPECT_EQ(path_to_file_url("/a b/c#.pas"), "file:///a%20b/c%23.pas");
  EXPECT_EQ(path_to_file_url("C:\\Src\\U.pas"), "file:///C:/Src/U.pas");
  EXPECT_EQ(path_to_file_url("rel/U.pas"), std::nullopt);
}

} // namespace
} // namespace kestrine::analysis::doc
