// The records a learn-theme page template runs with: the page's context (the page, its
// table-of-contents script and search index, the site) and the site description shared
// by every page of a build.
//
//   PageContext ctx{.page = &page, .toc_path = "toc/toc-Shapes.js", .site = &site};
//   to_template_value(ctx)  // the page's ten keys, then toc_path, toc_key (none),
//                           // search_index_path (none) and site
//
// A context borrows what it shows; it lives for one template call. The table-of-contents
// script has a root value of its own, `TocScriptContext`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillstone/content/page.h"

namespace quillstone::render {

struct FooterOptions {
  std::string css_class; ///< written as "class"
  std::string html;
};

struct Site {
  std::string title;
  std::optional<std::string> url;
  std::optional<FooterOptions> footer;
};

/// One entry of a table-of-contents script (and of a breadcrumb tree).
struct TocItem {
  std::string title;
  std::optional<std::string> uid;
  std::optional<std::string> slug;
  std::optional<std::string> href;
  std::vector<TocItem> children;
};

/// The root value of the table-of-contents script template.
struct TocScriptContext {
  std::string toc_key;
  std::string path;
  std::vector<TocItem> items;
};

struct PageContext {
  const Page *page = nullptr; ///< never null when converted
  std::optional<std::string> toc_path;
  std::optional<std::string> toc_key;
  std::optional<std::string> search_index_path;
  const Site *site = nullptr; ///< never null when converted
};

} // namespace quillstone::render
