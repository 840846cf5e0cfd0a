// File paths and the `file:` URIs the server reads and writes, converted exactly as the
// server converts them (both sides use lib/whatwg-url), so a URI the extension makes names
// the file the server opens, byte for byte the URI the server answers with.
//
//   /home/u/a b.pas          <->  file:///home/u/a%20b.pas
//   C:\My Files\é.pas        <->  file:///C:/My%20Files/%C3%A9.pas
//   \\host\share\a.pas       <->  file://host/share/a.pas
//   /p/a%41?.pas              ->  file:///p/a%2541%3F.pas
//   FILE:///c:/a%20b/x.pas    ->  c:\a b\x.pas
//   untitled:x, c:\x.pas      ->  "" (no file URI)
//
// A path keeps the form it was given in: a Windows path comes back with "\", a POSIX path
// with "/". Every "%" and "?" of a path is encoded, so no part of a name is read as an
// escape or a query.
#pragma once

#include <string>
#include <string_view>

#include "language_server_protocol/document_records.h"

namespace language_server_protocol {

/// The `file:` URI of an absolute path: a Windows path with a drive letter, a UNC path or
/// a POSIX path. A relative path, which names no file by itself, gives "".
TDocumentUri FilePathToUri(std::string_view path);

/// The file path of a `file:` URI (any letter case in the scheme), percent-decoded: a
/// drive-letter path in Windows form, a URI with a host as a UNC path, any other in POSIX
/// form. "" for a URI of another scheme, text that is no URI, or a path that decodes to a
/// NUL byte.
std::string UriToFilePath(std::string_view uri);

} // namespace language_server_protocol
