// Paths to file URIs and back, in the form the server writes and reads.
#include "language_server_protocol/uri.h"

#include <gtest/gtest.h>

#include "uri_cases.h"

namespace language_server_protocol::testing {
namespace {

TEST(Uris, PathsAndUrisConvertToEachOther) {
  for (const UriRoundTrip &c : UriRoundTrips()) {
    EXPECT_EQ(FilePathToUri(c.path), c.uri) << c.path;
    EXPECT_EQ(UriToFilePath(c.uri), c.path) << c.uri;
  }
}

TEST(Uris, UrisThatNameNoFileGiveNoPath) {
  for (const UriToPath &c : UrisToPaths())
    EXPECT_EQ(UriToFilePath(c.uri), c.path) << c.uri;
}

TEST(Uris, ARelativePathHasNoUri) {
  for (const char *path : {"a.pas", "Source\\a.pas", "..\\a.pas", "", "C:a.pas"})
    EXPECT_EQ(FilePathToUri(path), "") << path;
}

} // namespace
} // namespace language_server_protocol::testing
