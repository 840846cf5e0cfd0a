// The product's names as the IDE shows them, and the files it finds below its
// installation root (the folder above the one that holds libquillstone-ide.so).
//
//   kProductName + " (Version 6.2.0.1027)"   -> the title of the About box and splash
//   ResolvePath(root, kServerProgram)        -> "/opt/quillstone/bin/quillstone"
#pragma once

#include <string_view>

namespace quillstone::product {

inline constexpr std::string_view kProductName = "Quillstone 2025 - Tessaly";
inline constexpr std::string_view kDisplayName = "Quillstone - Tessaly";
inline constexpr std::string_view kExtensionId = "Corvane.Quillstone-Tessaly";
/// The keyboard binding's name and the IDE Insight category.
inline constexpr std::string_view kBindingName = "Quillstone-Tessaly";
inline constexpr std::string_view kMenuName = "QuillstoneMenu_Tessaly";
inline constexpr std::string_view kMenuCaption = "Quillstone";
/// The desktop's name of the documentation inspector window.
inline constexpr std::string_view kDockableFormName = "DocumentationView";
inline constexpr std::string_view kIcon24Name = "Quillstone_24x24";
inline constexpr std::string_view kIcon48Name = "Quillstone_48x48";
inline constexpr std::string_view kServerProgram = "bin/quillstone";
inline constexpr std::string_view kCreditsFile = "Credits.md";

/// The addresses the Help menu opens.
inline constexpr std::string_view kWebsiteUrl = "https://www.corvane.example/quillstone";
inline constexpr std::string_view kDocumentationUrl = "https://www.corvane.example/quillstone/docs";
inline constexpr std::string_view kReleaseNotesUrl =
    "https://www.corvane.example/quillstone/release-notes";
inline constexpr std::string_view kCommunityUrl = "https://community.corvane.example/quillstone";
inline constexpr std::string_view kSupportMailUrl = "mailto:support@corvane.example";
inline constexpr std::string_view kNewIssueUrl =
    "https://github.com/corvane/quillstone-issues/issues/new";
inline constexpr std::string_view kFeatureSearchUrl =
    "https://github.com/corvane/quillstone-issues/issues?q=is%3Aissue%20is%3Aopen%20label%3AC-"
    "enhancement%2CC-feature-request";

} // namespace quillstone::product
