// The bytes that CMake embeds into the program (embedded_theme.cpp.in); read through
// learn_assets.h and stored_templates.h only.
#pragma once

#include <string_view>

namespace quillstone::render::html_new::embedded {

std::string_view learn_css();
std::string_view learn_js();
std::string_view licences();
std::string_view layout_enc();
std::string_view blocks_enc();
std::string_view template_key_hex();
std::string_view template_iv_hex();
bool bundled();

} // namespace quillstone::render::html_new::embedded
