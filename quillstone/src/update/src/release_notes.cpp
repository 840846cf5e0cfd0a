/*
 * Renders Markdown release notes to HTML with cmark-gfm and sets the result into a fixed page.
 * render_release_notes converts the notes, then copies the page while putting the HTML wherever
 * the placeholder stands. The page is built once and shared, while the notes are rendered on each
 * call. An update without notes gives no page, so the caller has to supply its own fallback.
 */
#include "quillstone/update/release_notes.h"

#include <cstdlib>
#include <memory>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace quillstone::update {

namespace {

/// The extensions the notes may use; no other one is enabled.
constexpr const char *kExtensions[] = {"table", "strikethrough"};

// The page, one line per source line; lines are ended by CR LF when it is first used.
constexpr std::string_view kTemplateLines = R"html(
<!DOCTYPE html>
<html lang="en">
<head>
    <meta http-equiv="X-UA-Compatible" content="IE=edge">
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>Release Notes</title>
    <style>
        :root {
            --background-color: #fafafa;
            --text-primary: #323130;
            --text-secondary: #605e5c;
            --text-tertiary: #777674;
            --accent-color: #0078d4;
            --border-color: #edebe9;
        }

        body {
            font-family: 'Segoe UI', 'Helvetica Neue', sans-serif;
            line-height: 1.5;
            margin: 0;
            background-color: var(--background-color);
            color: var(--text-primary);
            -webkit-font-smoothing: antialiased;
        }

        .container {
            max-width: 900px;
            margin: 0 auto;
            padding: 20px 28px;
            background: white;
        }

        h1 {
            font-size: 24px;
            font-weight: 600;
            margin: 0 0 20px 0;
            padding-bottom: 12px;
            border-bottom: 1px solid var(--border-color);
            color: var(--text-primary);
        }

        h2 {
            font-size: 18px;
            font-weight: 600;
            margin: 0 0 8px 0;
            color: var(--text-primary);
        }

        h3 {
            font-size: 15px;
            font-weight: 600;
            margin: 8px 0 12px 0;
            color: var(--text-tertiary);
        }

        ul {
            list-style-type: none;
            padding: 0;
            margin: 0 0 16px 0;
        }

        li {
            position: relative;
            padding: 4px 0 4px 20px;
            margin: 2px 0;
            color: var(--text-secondary);
            font-size: 14px;
        }

        li::before {
            content: "•";
            position: absolute;
            left: 6px;
            color: var(--accent-color);
        }

        @media (max-width: 768px) {
            .container {
                padding: 16px;
            }

            h1 {
                font-size: 20px;
            }

            h2 {
                font-size: 16px;
            }

            h3 {
                font-size: 14px;
            }

            li {
                font-size: 13px;
            }
        }

        ::-webkit-scrollbar {
            width: 8px;
        }

        ::-webkit-scrollbar-track {
            background: transparent;
        }

        ::-webkit-scrollbar-thumb {
            background: #c8c6c4;
            border-radius: 4px;
        }

        ::-webkit-scrollbar-thumb:hover {
            background: #a19f9d;
        }
    </style>
</head>
<body>
    <div class="container">
        {{contents}}
    </div>
</body>
</html>
)html";

} // namespace

// The static is initialized on the first call, once even when several threads arrive together. The
// returned reference stays valid for later calls.
const std::string &release_notes_template() {
  static const std::string page = [] {
    std::string out;
    std::string_view lines = kTemplateLines.substr(1); // the raw string starts with a line break
    // The extra sixteenth leaves room for the added CR characters. It is only an estimate: shorter
    // lines would cost a reallocation, not correctness.
    out.reserve(lines.size() + lines.size() / 16);
    for (char c : lines) {
      if (c == '\n')
        out += '\r';
      out += c;
    }
    return out;
  }();
  return page;
}

std::string render_markdown(std::string_view markdown) {
  // The extensions must be registered before they can be looked up by name; repeated calls do no
  // harm.
  cmark_gfm_core_extensions_ensure_registered();
  // CMARK_OPT_DEFAULT is the safe mode: raw HTML and dangerous links are left out.
  const int options = CMARK_OPT_DEFAULT;
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(options),
                                                                     cmark_parser_free);
  // A name that is not found is skipped, and the notes are then rendered without that extension.
  for (const char *name : kExtensions)
    if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), ext);
  // The length is passed along, so the text needs no terminating NUL.
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  // Finishing returns a document that the caller owns but leaves the parser alive. The parser must
  // outlive the rendering, because the extension list passed there belongs to it.
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> doc(cmark_parser_finish(parser.get()),
                                                              cmark_node_free);
  char *html =
      cmark_render_html(doc.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
  std::string out = html ? html : "";
  // cmark's default allocator uses the C heap, so the string is released with free, which also
  // accepts null. The copy above has to come first.
  std::free(html);
  return out;
}

std::optional<std::string> render_release_notes(const UpdateInfo &update) {
  // Missing notes differ from empty ones: empty notes still give a page, with nothing in place of
  // the placeholder.
  if (!update.release_notes)
    return std::nullopt;
  std::string html = render_markdown(*update.release_notes);
  const std::string &page = release_notes_template();
  std::string out;
  out.reserve(page.size() + html.size());
  size_t at = 0;
  // The search runs over the page and never over the inserted HTML, so placeholder text inside the
  // notes is left as it is. With "#" as placeholder and the page "a#b", the hit is at 1: "a" and
  // the HTML are appended, and the search goes on from 2.
  for (size_t hit; (hit = page.find(kContentsPlaceholder, at)) != std::string::npos;
       at = hit + kContentsPlaceholder.size()) {
    out.append(page, at, hit - at);
    out += html;
  }
  // Appends what follows the last placeholder, or the whole page if there was none.
  out.append(page, at);
  return out;
}

} // namespace quillstone::update
