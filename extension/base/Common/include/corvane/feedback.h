// The bug report: a new-issue address of the tracker with the steps to fill in and the
// machine's particulars already in its body.
//
//   TIssueReporter reporter("Quillstone", "6.2.0.1027", "Delphi 12", "https://t.example/new",
//                           facts);
//   const std::string_view labels[] = {kBugLabel};
//   reporter.GetIssueUrl(labels);
//     -> "https://t.example/new?body=%23%23%20Steps%20to%20Reproduce%0D%0A...&labels=C-bug"
//
// The particulars of the system (its name, the screen, the keyboard, the web engine) are
// gathered by the caller, which knows the desktop; this file only writes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::feedback {

/// The label of a bug report.
inline constexpr std::string_view kBugLabel = "C-bug";

/// What the report says about the machine.
struct TSystemFacts {
  std::string OsDescription;  // the system's name and version
  int32_t PixelsPerInch = 96; // of the primary screen
  int32_t MonitorCount = 1;
  std::string KeyboardLayout; // the active input locale or layout
  std::string BrowserVersion; // of the engine that shows the extension's pages
};

class TIssueReporter {
public:
  /// `tracker_url`: the address of the tracker's new-issue page.
  TIssueReporter(std::string app_name, std::string app_version, std::string ide_description,
                 std::string tracker_url, TSystemFacts facts);

  /// One "- Name: value" line per particular, each ended by CR LF.
  std::string GetSystemInformation() const;
  /// The tracker address, "?body=" and the encoded body, then "&labels=" and the encoded
  /// labels joined by "," when there are any.
  std::string GetIssueUrl(std::span<const std::string_view> labels = {}) const;

private:
  std::string app_name_;
  std::string app_version_;
  std::string ide_description_;
  std::string tracker_url_;
  TSystemFacts facts_;
};

/// `text` fit for a query parameter's value: every UTF-8 byte other than letters, digits
/// and - . _ ~ / : @ ! $ ' ( ) , ; as "%" and two upper-case hexadecimal digits, so "&",
/// "=", "+", "?", "#" and "%" cannot end or change the parameter.
std::string EncodeQueryComponent(std::string_view text);

} // namespace corvane::feedback
