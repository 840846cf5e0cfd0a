// One page of the learn theme: identity, breadcrumb, outline and content, which is a
// conceptual body of blocks or an API reference. The topic transform builds one per
// topic; the page template reads it merged into its `PageContext` (render_records.h):
//
//   Page{.uid = "Shapes.TShape", .slug = "TShape", .title = "TShape Class",
//        .breadcrumb = {{{"API Reference", {}, "index.html"}}, true}, ...}
//   -> {"uid": ..., "slug": ..., "title": ..., "breadcrumb": {"items": [...],
//       "trailing_slash": true}, "outline": {"items": []}, "content": {"template": ...}}
//
// A page owns everything below it and is not changed once built.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillstone/content/api_model.h"
#include "quillstone/content/rich_content.h"

namespace quillstone::render {

struct BreadcrumbItem {
  std::string title;
  std::optional<std::string> uid;
  std::optional<std::string> href;
};

struct PageBreadcrumb {
  std::vector<BreadcrumbItem> items;
  bool trailing_slash = false;
};

/// One section of a page's outline; nested without depth limit.
struct OutlineItem {
  std::string id;    ///< anchor of the section
  std::string title; ///< heading shown
  std::string href;  ///< "#" + id on reference pages
  std::vector<OutlineItem> children;
};
using ConceptualOutlineItem = OutlineItem;

struct PageOutline {
  std::vector<OutlineItem> items;
};

struct Conceptual {
  Blocks content;
};

/// The body of a page: "Conceptual" or "Reference".
using PageContent = std::variant<Conceptual, api::Reference>;

struct Page {
  api::Uid uid;
  std::string slug;
  std::string title;
  std::optional<std::string> summary;
  std::optional<std::string> description;
  std::vector<std::string> keywords;
  std::vector<std::string> tags;
  PageBreadcrumb breadcrumb;
  PageOutline outline;
  PageContent content;
};

} // namespace quillstone::render
