// The one way a documentation build creates files: `OutputFs`, rooted at the output
// folder. Every path a renderer hands it is relative to that root and is joined to it
// once, by `confined_output_path`; a path that would leave the root is an error naming
// it. `DiskFs` writes each file under a temporary name beside it and renames it into
// place, so a reader never sees half a file and a failed write leaves the old file as it
// was; `DryRunFs` checks the same paths, logs what it would do and touches nothing.
//
//   DiskFs fs("/work/docs/Output/Html");
//   fs.create_dir_all("Acme");                          // /work/docs/Output/Html/Acme
//   fs.write("Acme/index.html", page);                  // via Acme/.qs-<pid>-<n>.tmp
//   fs.write("../x.html", page)  -> "Output path leaves the output folder: ../x.html"
//   DryRunFs("/out").write("a?b.html", "")  -> "Invalid path: /out/a?b.html (a?b.html)"
//
// Neither keeps state beyond its root and what `DiskFs` learnt of the folders below it;
// both may be called from several threads at once.
// Nothing is ever deleted but the temporary files the layer itself made.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_set.h>

#include "support/error.h"

namespace quillstone::docgen {

inline constexpr std::string_view kFsLogTarget = "quillstone::docgen::fs";
/// The longest name of one file or folder, in bytes, that file systems allow.
inline constexpr size_t kMaxOutputNameBytes = 255;
#ifdef _WIN32
/// The longest path, in bytes, that Windows tools open without long-path support. Other
/// systems set no limit of their own on a whole path that the output folder could reach.
inline constexpr size_t kMaxOutputPathBytes = 260;
#endif

/// Fails with "File name too long (N): P" when the last component of `path` has more than
/// 255 bytes, on Windows with "Path too long (N): P" when `path` has more than 260 bytes,
/// or with "Invalid path: P (NAME)" when its last component has one of < > : " / \ | ? *
/// or a control character. A path without a last component, or whose last component is
/// not UTF-8, is accepted unless it is too long. Folders above the last component are not
/// looked at.
kestrine::Result<void> validate_output_path(std::string_view path);

/// `root` joined with `relative` (components split at "/" and "\", "." dropped). Fails
/// with "Output path leaves the output folder: P" when `relative` is absolute (a leading
/// separator or a drive letter) or has a ".." component, and with "Output path is empty"
/// when nothing is left. Does not touch the disk.
kestrine::Result<std::string> confined_output_path(std::string_view root,
                                                   std::string_view relative);

class OutputFs {
public:
  virtual ~OutputFs() = default;
  /// The folder every path is relative to.
  virtual const std::string &root() const = 0;
  /// Afterwards the folder `path` (relative to the root; "" or "." for the root) and its
  /// parents exist.
  virtual kestrine::Result<void> create_dir_all(std::string_view path) const = 0;
  /// Copies the file `from` (any readable path) to `to` (relative to the root),
  /// replacing an existing `to`.
  virtual kestrine::Result<void> copy(std::string_view from, std::string_view to) const = 0;
  /// Creates or replaces the file `path` (relative to the root) with `bytes`. Its folder
  /// must exist.
  virtual kestrine::Result<void> write(std::string_view path, std::string_view bytes) const = 0;
  /// The first failure of the storage itself (full, read-only, refused, broken), after
  /// which no file can be expected to be written; none while there was none.
  virtual std::optional<kestrine::Error> storage_failure() const { return std::nullopt; }
};

/// Writes to disk. Failures wrap the system's error under "Failed to create directories
/// P.", "Failed to copy file from A to B." or "Failed to write to file P."; a folder
/// inside the root that is a link leading out of it makes the path one that leaves the
/// output folder. A file is always put in place by a rename, so a link in its own place
/// is replaced, never followed.
///
/// The first write or folder that fails because the disk is full, read-only, refuses
/// access or breaks (ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EIO, EFBIG; for a copy, whose
/// failure may be the source's, only those that cannot be) is kept as the storage
/// failure, and every later call fails with it at once.
///
/// The disk is asked about each folder below the root once: the root is resolved once it
/// exists, a folder once it is found inside it, and a file directly in the root needs no
/// look-up at all.
class DiskFs final : public OutputFs {
public:
  /// `root` need not exist yet; `create_dir_all("")` makes it.
  explicit DiskFs(std::string root) : root_(std::move(root)) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view path) const override;
  kestrine::Result<void> copy(std::string_view from, std::string_view to) const override;
  kestrine::Result<void> write(std::string_view path, std::string_view bytes) const override;
  std::optional<kestrine::Error> storage_failure() const override;

private:
  // `failed` unchanged, kept first as the storage failure when `code` is one.
  kestrine::Result<void> noted(kestrine::Error failed, int code, bool copy) const;
  // The storage failure as a result, or success while there is none.
  kestrine::Result<void> unless_failed() const;
  // Whether the folders of `relative` (without its last component when it is a `file`),
  // links followed, lie in the root.
  bool stays_in_root(std::string_view relative, bool file) const;

  std::string root_;
  mutable std::mutex mutex_;                        // guards the two below
  mutable std::filesystem::path root_resolved_;     // empty until the root exists
  mutable absl::flat_hash_set<std::string> inside_; // folders found inside, "a/b"
  mutable std::optional<kestrine::Error> storage_failure_;
};

/// Validates like `DiskFs` and logs "(dry-run) create_dir_all: P", "(dry-run) copy file A
/// to B" or "(dry-run) write P (N bytes)" at trace level instead of acting.
class DryRunFs final : public OutputFs {
public:
  explicit DryRunFs(std::string root) : root_(std::move(root)) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view path) const override;
  kestrine::Result<void> copy(std::string_view from, std::string_view to) const override;
  kestrine::Result<void> write(std::string_view path, std::string_view bytes) const override;

private:
  std::string root_;
};

} // namespace quillstone::docgen
