// The frame pages of the classic site and the texts placed in every topic page: the
// table-of-contents script "toc.js", the frame set "index.html", the navigation page
// "toc.html" and the header script of each page.
//
//   std::string js = "var tocData = ";
//   write_toc_data(js, toc.nodes);
//     -> var tocData =
//     [{"title":"TList\u003cT\u003e","key":"Col.TList`1","href":"Col.TList(T).html",
//        "children":[...]\r\n}]\r\n
//   render_index_page(env, "Acme", "Acme.html")   -> "\xEF\xBB\xBF<!DOCTYPE html>..." (CR LF)
//   replace_topic_title("<b><%TopicTitle%></b>", "TList<T> Class")
//     -> "<b>TList&lt;T&gt; Class</b>"
//
// Every text that goes into a script is JSON-encoded (with < > & U+2028 U+2029 escaped),
// and every text that goes into HTML is HTML-escaped, so no title, id or path of a
// project can end a string or an element.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "quillstone/docgen/toc_node.h"
#include "template_handlebars/environment.h"

namespace quillstone::render::html {

/// The placeholder of the page title in the project's header.
inline constexpr std::string_view kTopicTitlePlaceholder = "<%TopicTitle%>";
inline constexpr std::string_view kIndexTemplate = "index.html";
inline constexpr std::string_view kHeaderScriptTemplate = "header_script.hbs";
inline constexpr std::string_view kIndexHref = "index.html";

/// The classic theme's registry: the helpers `generator` and `relative_path` and the
/// templates "index.html" and "header_script.hbs". A template that does not compile
/// stops the program (they are the program's own constants).
template_handlebars::Environment legacy_template_registry();

/// Appends the array of `nodes`: per node {"title","key"} then "href" when the url is
/// present and not empty, then "children" when there are any; each array is followed by
/// CR LF. Texts are JSON strings that can stand inside a script element.
void write_toc_data(std::string &out, const std::vector<docgen::TocNode> &nodes);

/// The url of the first node, depth first and a node before its children, that has one;
/// "" when none has.
std::string default_topic(const std::vector<docgen::TocNode> &nodes);

/// "index.html" with the project's title (HTML-escaped) and the default topic, which the
/// page opens unless its address asks for another page of the site.
kestrine::Result<std::string> render_index_page(const template_handlebars::Environment &env,
                                                std::string_view title,
                                                std::string_view default_topic);

/// The script placed in the head of the page whose TOC key is `topic_id`.
kestrine::Result<std::string> render_header_script(const template_handlebars::Environment &env,
                                                   std::string_view topic_id);

/// `header` with every "<%TopicTitle%>" replaced by `title`, HTML-escaped: left to
/// right, non-overlapping, the inserted text not searched again.
std::string replace_topic_title(std::string_view header, std::string_view title);

/// The navigation page "toc.html" (UTF-8 with a byte-order mark, CR LF line ends).
std::string_view toc_page();

} // namespace quillstone::render::html
