// The stylesheets and the configuration that ship inside the program, embedded from
// quillstone/stylesheets/ at build time:
//
//   page_stylesheet()     -> "<?xml version=\"1.0\"?>\n<xsl:stylesheet ..."   (topic XML -> HTML
//   page) comment_stylesheet()  -> editor XHTML -> documentation-comment XML configurations_xml()
//   -> the labels the page stylesheet reads with document()
//
// The views refer to static storage and never change.
#pragma once

#include <string_view>

namespace quillstone::transform::embedded {

std::string_view page_stylesheet();
std::string_view comment_stylesheet();
std::string_view configurations_xml();
/// The editor modes of the page stylesheet, which page.xslt includes as "editor.xslt".
std::string_view editor_stylesheet();

} // namespace quillstone::transform::embedded
