// The two page templates of the learn theme as the program stores them: enciphered with
// AES-256-CFB at build time, deciphered when the template environment is built.
//
//   stored_template_text("layout.html")        -> the template's text
//   stored_template_text("blocks.html.jinja")  -> the macros it imports
//   stored_template_text("toc.js")             -> "No stored template named toc.js"
//
// The key and initialisation vector are the build settings QS_LEARN_TEMPLATE_KEY and
// QS_LEARN_TEMPLATE_IV (hex), kept in the program as constants and turned into bytes
// here.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "support/error.h"

namespace quillstone::render::html_new {

inline constexpr std::string_view kLayoutTemplate = "layout.html";
inline constexpr std::string_view kBlocksTemplate = "blocks.html.jinja";
/// The stored templates, in the order they are added to the environment.
inline constexpr std::array<std::string_view, 2> kStoredTemplates = {kLayoutTemplate,
                                                                     kBlocksTemplate};

/// The deciphered text of a stored template. Fails for another name, or when the text
/// does not decipher into UTF-8 ("Stored template layout.html is not UTF-8").
kestrine::Result<std::string> stored_template_text(std::string_view name);

} // namespace quillstone::render::html_new
