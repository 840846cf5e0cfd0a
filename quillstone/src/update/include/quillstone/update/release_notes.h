// The release notes page of an offered update: its Markdown rendered by cmark-gfm (the
// tables and strikethrough extensions only, raw HTML never passed through) inside the
// page template's "{{contents}}".
//
//   render_release_notes(update with notes "# 6.2\n- ~~old~~ new")
//     -> "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n ... <h1>6.2</h1>\n<ul>\n<li><del>old</del>
//     new</li> ..."
//   render_release_notes(update without notes) -> none
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillstone/update/update_info.h"

namespace quillstone::update {

/// The placeholder of the page template that the rendered notes replace.
inline constexpr std::string_view kContentsPlaceholder = "{{contents}}";

/// The page, or none when the update has no release notes.
std::optional<std::string> render_release_notes(const UpdateInfo &update);

/// The HTML of a Markdown text (tables, strikethrough; safe mode).
std::string render_markdown(std::string_view markdown);

/// The page template: one HTML document, lines ended by CR LF.
const std::string &release_notes_template();

} // namespace quillstone::update
