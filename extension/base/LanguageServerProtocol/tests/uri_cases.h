// Paths and their file URIs, as the extension and the server must both convert them.
#pragma once

#include <string>
#include <vector>

namespace language_server_protocol::testing {

/// A path and its URI: each converts to the other.
struct UriRoundTrip {
  std::string path;
  std::string uri;
  bool server_reads_path = true; ///< false where the server has no path for the URI
};

inline const std::vector<UriRoundTrip> &UriRoundTrips() {
  static const std::vector<UriRoundTrip> cases = {
      {"/home/u/a b.pas", "file:///home/u/a%20b.pas"},
      {"/home/u/\xC3\xA9t\xC3\xA9.pas", "file:///home/u/%C3%A9t%C3%A9.pas"},
      {"/home/u/Sample/Source/Acme.Geometry.Shapes.pas",
       "file:///home/u/Sample/Source/Acme.Geometry.Shapes.pas"},
      {"C:\\My Files\\a.pas", "file:///C:/My%20Files/a.pas"},
      {"C:\\\xC3\xA9\\x.pas", "file:///C:/%C3%A9/x.pas"},
      {"\\\\host\\share\\a b.pas", "file://host/share/a%20b.pas", false},
      // "%" and "?" are always encoded: "%41" stays three characters of the name.
      {"/p/a%41.pas", "file:///p/a%2541.pas"},
      {"C:\\p\\a%41.pas", "file:///C:/p/a%2541.pas"},
      {"/p/what?.pas", "file:///p/what%3F.pas"},
      {"/p/no#1.pas", "file:///p/no%231.pas"},
      {"/p/a+b.pas", "file:///p/a+b.pas"},
      {"/p/[x]{y}^`|.pas", "file:///p/[x]%7By%7D^%60|.pas"},
      {"/p/a\"<>.pas", "file:///p/a%22%3C%3E.pas"},
  };
  return cases;
}

/// URIs that convert one way only: the path each gives, "" for none.
struct UriToPath {
  std::string uri;
  std::string path;
};

inline const std::vector<UriToPath> &UrisToPaths() {
  static const std::vector<UriToPath> cases = {
      {"FILE:///c:/a%20b/x.pas", "c:\\a b\\x.pas"},
      {"file:///home/u/x/y.pas", "/home/u/x/y.pas"}, // slashes stay slashes
      {"file://localhost/home/u/a.pas", "/home/u/a.pas"},
      {"file:///p/a+b%2Bc.pas", "/p/a+b+c.pas"},
      {"c:\\x.pas", ""},
      {"untitled:x", ""},
      {"http://host/a.pas", ""},
      {"Unit1.pas", ""},
      {"file:///p/a%00b.pas", ""},
      {"", ""},
  };
  return cases;
}

} // namespace language_server_protocol::testing
