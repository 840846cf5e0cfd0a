// The container of an HTML Help file: the ITSF header, the ITSP directory of listing
// (PMGL) and index (PMGI) chunks, the uncompressed section 0 and the LZX-compressed
// section 1 ("MSCompressed") with its control data, span, transform list and reset
// table.
//
//   std::vector<ArchiveFile> files = {{"/index.html", page, true}, {"/#SYSTEM", sys, false}};
//   Result<std::string> chm = build_itsf_archive(std::move(files), 4);
//
// Names are the archive's own ("/index.html", "/images/a.png", "/#SYSTEM"); the
// directory lists them in the order readers search it (ASCII letters compared without
// case), with an empty entry for every folder above a file and for "/". Two names that
// differ only in case are refused: the archive's names ignore case; so are names of
// more than 1024 bytes, which would not fit in a directory chunk.
#pragma once

#include <string>
#include <vector>

#include "support/error.h"

namespace quillstone::render::chm {

struct ArchiveFile {
  std::string name;
  std::string bytes;
  bool compressed = true; // section 1, else section 0
};

/// The directory's order: byte by byte, ASCII letters compared as lower case.
bool directory_less(const std::string &a, const std::string &b);

kestrine::Result<std::string> build_itsf_archive(std::vector<ArchiveFile> files, unsigned threads);

} // namespace quillstone::render::chm
