// Absolute URLs as the URL Standard (WHATWG) parses and serializes them, for the subset
// this program meets: special schemes (http, https, ws, wss, ftp, file) with their hosts
// (domains, IPv4 and IPv6 addresses), non-special schemes with opaque or hierarchical
// paths, and file URLs of Windows and POSIX paths.
//
//   Url::parse("HTTP://Example.com:80/a/./b/../c d")->href()  -> "http://example.com/a/c%20d"
//   Url::parse("file:///C:/Program%20Files/x.pas")->to_file_path()
//                                                           -> "C:\Program Files\x.pas"
//   Url::from_file_path("/home/me/a b.pas")->href()          -> "file:///home/me/a%20b.pas"
//   Url::parse("Unit1.pas").error()                          -> "relative URL without a base"
//
// There is no base URL: a relative reference fails. Domains are lower-cased but not
// mapped through IDNA: a host with non-ASCII characters is refused. Bytes that are not
// valid UTF-8 are percent-encoded as they are (the standard would first replace them).
// Parsing costs time and memory linear in the input and never fails on length; the
// caller bounds its input.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace whatwg_url {

/// Why a text is not an absolute URL; `message` gives the one-line text.
enum class UrlError : uint8_t {
  RelativeUrlWithoutBase,
  EmptyHost,
  InvalidPort,
  InvalidIpv4Address,
  InvalidIpv6Address,
  InvalidDomainCharacter,
  InvalidInternationalDomainName,
};

/// "relative URL without a base", "empty host", "invalid port number", ...
std::string_view message(UrlError error);

class Url {
public:
  /// Parses `input` as an absolute URL. Leading and trailing C0 controls and spaces are
  /// dropped and tabs and newlines removed, as the standard says.
  static std::expected<Url, UrlError> parse(std::string_view input);

  /// The file URL of an absolute path: a Windows path with a drive letter ("C:\a"), a UNC
  /// path ("\\server\share\a") or a POSIX path ("/a"). None for a relative path.
  static std::optional<Url> from_file_path(std::string_view path);

  /// The whole serialization.
  const std::string &href() const { return href_; }
  /// Lower case, without the ":".
  std::string_view scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
  /// The serialized host; none for a URL without one ("untitled:x"), "" for "file:///a".
  std::optional<std::string_view> host() const;
  /// The port when one is given and is not the scheme's default.
  std::optional<uint16_t> port() const { return port_; }
  /// The serialized path ("/a/b", or the opaque path of "mailto:x").
  std::string_view path() const;
  bool special() const { return special_; }

  /// The file-system path of a file URL with an empty host (the parser turns "localhost"
  /// into one): percent-decoded; a path whose first segment is a drive letter comes back
  /// in Windows form with "\" separators, any other in POSIX form. None for another
  /// scheme, another host, or a path that decodes to a NUL byte.
  std::optional<std::string> to_file_path() const;

  friend bool operator==(const Url &a, const Url &b) { return a.href_ == b.href_; }

private:
  std::string href_;
  size_t scheme_end_ = 0;
  size_t host_begin_ = 0, host_end_ = 0; // empty range and !has_host_ when none
  size_t path_begin_ = 0, path_end_ = 0;
  std::optional<uint16_t> port_;
  bool has_host_ = false;
  bool special_ = false;
  friend struct UrlBuilder;
};

} // namespace whatwg_url
