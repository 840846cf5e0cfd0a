/*
 * Turns a cross-reference into HTML: a link when the cref is a key of the URL map, otherwise a
 * span, with the title as the title attribute in both. The visible name is chosen first, from the
 * display name, the title or the cref, and put in display form. Escaping comes last, when the
 * markup is assembled, so an angle bracket made from a brace reaches the page as an entity.
 */
#include "quillstone/render/html/hyperlink_generator.h"

#include <utf8proc.h>

#include "support/log.h"
#include "support/xml_escape.h"

namespace quillstone::render::html {

namespace {

// Unicode white space at either end.
bool is_blank(std::string_view text) {
  // Empty text runs no pass of the loop and so counts as blank.
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // Bytes that are not UTF-8 count as visible text, so the text is kept as a name.
    if (n <= 0)
      return false;
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x85 ||
                       utf8proc_category(c) == UTF8PROC_CATEGORY_ZS ||
                       utf8proc_category(c) == UTF8PROC_CATEGORY_ZL ||
                       utf8proc_category(c) == UTF8PROC_CATEGORY_ZP;
    if (!space)
      return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

void append_escaped(std::string &out, std::string_view text) {
  out += kestrine::xml_writer::escape_xml(text).view();
}

} // namespace

std::string display_form(std::string_view text) {
  // Cuts through the first colon, so "T:Lib.TPool{K}" becomes "Lib.TPool<K>". Text without a colon
  // is kept whole.
  if (size_t colon = text.find(':'); colon != std::string_view::npos)
    text.remove_prefix(colon + 1);
  // One pass does the five replacements in turn: none of them makes text that a later
  // one would replace.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|')
      out += '.';
    else if (c == '{')
      out += '<';
    else if (c == '}')
      out += '>';
    else if (c == '&' && text.substr(i, 4) == "&lt;")
      out += '<', i += 3;
    else if (c == '&' && text.substr(i, 4) == "&gt;")
      out += '>', i += 3;
    else
      out += c;
  }
  return out;
}

std::string link_name(std::string_view cref, std::string_view display_name,
                      std::string_view title) {
  if (!is_blank(display_name))
    return display_form(display_name);
  // The title is tested after conversion, so one that is empty once its prefix is cut, such as
  // "T:", falls through to the cref.
  std::string from_title = display_form(title);
  if (!is_blank(from_title))
    return from_title;
  return display_form(cref);
}

std::string HtmlHyperlinkGenerator::debug_text() const {
  return "HtmlHyperlinkGenerator { urls: " + std::to_string(urls_ ? urls_->urls.size() : 0) +
         " urls }";
}

kestrine::Result<std::string>
HtmlHyperlinkGenerator::generate_hyperlink(std::string_view, std::string_view cref,
                                           std::string_view display_name,
                                           std::string_view title) const {
  std::string name = link_name(cref, display_name, title);
  kestrine::log::trace(kHyperlinkLogTarget,
                       "Generate hyperlink: cref={}, title={}, display_name={}", cref, title, name);
  std::string out;
  const std::string *url = nullptr;
  // Without a URL map there are no links, and the name is still shown in a span.
  if (urls_)
    if (auto it = urls_->urls.find(absl::string_view(cref.data(), cref.size()));
        it != urls_->urls.end())
      url = &it->second;
  if (url) {
    out += "<a href=\"";
    append_escaped(out, *url);
    out += "\" title=\"";
    append_escaped(out, title);
    out += "\">";
    append_escaped(out, name);
    out += "</a>";
  } else {
    out += "<span title=\"";
    append_escaped(out, title);
    out += "\">";
    append_escaped(out, name);
    out += "</span>";
  }
  return out;
}

} // namespace quillstone::render::html
