// The template environments of the learn theme: the page environment with its settings,
// the `quillstone_version` global, the two stored page templates and the three template
// functions; and the bare environment of the TOC script template.
//
//   auto env = load_template_env(sym_urls, "6.2.0.1027");
//   {{ render_type(t) }}       with t = {name "TList<T>", uid "T:A.TList`1", type_args [T]}
//     -> <a href="A.TList(T).html" data-linktype="relative-path">TList</a>&lt;T&gt;
//   {{ resolve_cref("T:A.TList`1") }}                   -> A.TList(T).html (none without a page)
//   {{ render_link({"type": "href", "href": "https://x.org"}, none, none) }}
//     -> <a href="https:&#x2f;&#x2f;x.org"
//     data-linktype="relative-path">https:&#x2f;&#x2f;x.org</a>
//
// The functions only read the URL tables they share; the environment may be used from
// many threads once built. A link whose address has an unsafe scheme (javascript:,
// data:, ...) is written as its text alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/docgen/toc_node.h"
#include "quillstone/content/doc_content.h"
#include "quillstone/content/rich_content.h"
#include "template_jinja/environment.h"

namespace quillstone::render::html_new {

/// Log target of the learn theme.
inline constexpr std::string_view kLogTarget = "quillstone::render::html_new";

using UrlMap = decltype(docgen::SymUrls::urls);

/// The page environment: block trimming and left-stripping, chainable undefined values,
/// escaping by template name, the global `quillstone_version` = `version`, "layout.html"
/// and "blocks.html.jinja" from the stored texts, and the functions `render_type`,
/// `resolve_cref` and `render_link` over `urls`. Fails with the error of a stored text
/// or of its parse.
kestrine::Result<std::unique_ptr<template_jinja::Environment>>
load_template_env(std::shared_ptr<const docgen::SymUrls> urls, std::string_view version);

/// Settings of the bare environment of "toc.js": block trimming and left-stripping, the
/// engine's defaults otherwise.
template_jinja::Settings toc_env_settings();

/// Appends the HTML of a type reference: its name (the part before "<" when it has type
/// arguments) linked to its page when `urls` holds its uid, then "&lt;", the arguments
/// the same way, separated by ", ", and "&gt;".
void write_type_ref_html(const api::TypeRef &type, const UrlMap &urls, std::string &out);

/// The HTML of a link: `<a href=".." data-linktype="relative-path">TEXT</a>` when the
/// target has an address with a safe scheme, else TEXT alone. TEXT is `content`
/// unchanged when it has more than white space, else the target's escaped default text
/// (an href, a cref's display text), else empty.
std::string render_link_html(const std::optional<LinkTarget> &target,
                             const std::optional<std::string> &content, const UrlMap &urls);

} // namespace quillstone::render::html_new
