#include "language_server_protocol/uri.h"

#include "support/ascii.h"

#include "whatwg_url/url.h"

namespace language_server_protocol {
namespace {

// "%" and two hexadecimal digits is one byte; every other character stays.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? kestrine::ascii_hex_value(text[i + 1]) : -1;
    int low = high >= 0 ? kestrine::ascii_hex_value(text[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

} // namespace

TDocumentUri FilePathToUri(std::string_view path) {
  std::optional<whatwg_url::Url> url = whatwg_url::Url::from_file_path(path);
  return url ? url->href() : TDocumentUri();
}

std::string UriToFilePath(std::string_view uri) {
  auto url = whatwg_url::Url::parse(uri);
  if (!url || url->scheme() != "file")
    return {};
  if (std::optional<std::string> path = url->to_file_path())
    return *path;
  std::optional<std::string_view> host = url->host();
  if (!host || host->empty())
    return {}; // a path that decodes to a NUL byte
  // A URI with a host names a file on a share: its UNC path.
  std::string out = "\\\\";
  out += *host;
  std::string_view path = url->path();
  for (size_t start = 1; start <= path.size();) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string segment = PercentDecode(path.substr(start, end - start));
    if (segment.find('\0') != std::string::npos)
      return {};
    out += '\\';
    out += segment;
    start = end + 1;
  }
  return out;
}

} // namespace language_server_protocol
