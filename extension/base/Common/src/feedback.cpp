/*
 * Builds the address of a new issue with the body and labels already filled in. GetIssueUrl takes
 * the facts kept by the constructor through GetSystemInformation, puts them below a heading for
 * the steps and percent-encodes the whole. The encoder works byte by byte and keeps no state.
 */
#include "corvane/feedback.h"

#include <fmt/format.h>

namespace corvane::feedback {
namespace {

// Bytes outside ASCII fail both tests, so each byte of a UTF-8 sequence gets its own escape.
bool copied_as_is(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("-._~/:@!$'(),;").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

TIssueReporter::TIssueReporter(std::string app_name, std::string app_version,
                               std::string ide_description, std::string tracker_url,
                               TSystemFacts facts)
    : app_name_(std::move(app_name)), app_version_(std::move(app_version)),
      ide_description_(std::move(ide_description)), tracker_url_(std::move(tracker_url)),
      facts_(std::move(facts)) {}

std::string TIssueReporter::GetSystemInformation() const {
  return fmt::format(
      "- App: {} (Version {})\r\n- IDE: {}\r\n- OS: {}\r\n- Screen.PixelsPerInch: {}\r\n"
      "- Screen.MonitorCount: {}\r\n- Keyboard Layout: {}\r\n- IE: {}\r\n",
      app_name_, app_version_, ide_description_, facts_.OsDescription, facts_.PixelsPerInch,
      facts_.MonitorCount, facts_.KeyboardLayout, facts_.BrowserVersion);
}

std::string TIssueReporter::GetIssueUrl(std::span<const std::string_view> labels) const {
  std::string body = fmt::format("## Steps to Reproduce\r\n\r\n\r\n## System Information\r\n{}",
                                 GetSystemInformation());
  std::string url = tracker_url_ + "?body=" + EncodeQueryComponent(body);
  for (size_t i = 0; i < labels.size(); ++i) {
    // The separators are added unencoded because they structure the query: labels "bug" and "ui x"
    // give "&labels=bug,ui%20x".
    url += i == 0 ? "&labels=" : ",";
    url += EncodeQueryComponent(labels[i]);
  }
  return url;
}

std::string EncodeQueryComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned first, since a negative char would not format as two hex digits.
    auto c = static_cast<unsigned char>(ch);
    if (copied_as_is(c))
      out += ch;
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

} // namespace corvane::feedback
