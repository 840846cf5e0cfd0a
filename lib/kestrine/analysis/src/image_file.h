// Whether a file named by a comment's image source may be published as an image: it must
// be a regular file whose first bytes are those of an image format browsers show.
//
//   image_file_status("/proj/img/shape.png")  -> {ImageFileStatus::Image}
//   image_file_status("/proj/secret/key.txt") -> {ImageFileStatus::NotImage}
//   image_file_status("/proj/img/fifo.png")   -> {ImageFileStatus::NotRegular}   (never opened)
#pragma once

#include <string>
#include <string_view>

namespace kestrine::analysis {

struct ImageFileStatus {
  enum Kind {
    Image,      ///< publishable
    Missing,    ///< nothing there, or it cannot be read; `reason` says why
    NotRegular, ///< a folder, pipe, device or socket (links followed)
    NotImage,   ///< a regular file whose content is no image
  } kind = Image;
  std::string reason; ///< the system's reason for Missing ("No such file or directory")
};

/// Looks at the file at `path` (links followed). Reads at most a few kilobytes, and only
/// from a regular file; never waits for a writer.
ImageFileStatus image_file_status(const std::string &path);

/// Whether `head`, the first bytes of a file, begins a PNG, GIF, JPEG, BMP, ICO or WebP
/// image or an SVG document. Pure.
bool has_image_signature(std::string_view head);

} // namespace kestrine::analysis
