// The CHM file a build puts in place, and what it may replace: the compiled file only
// replaces an earlier compiled file, never a file the build reads, a folder or any other
// file, and only once the compiler wrote a whole HTML Help file; a failed compile leaves
// what was there.
//
//   check_output_file("/docs/Acme.dpr", {"/docs/Acme.dpr"})
//     -> "Refusing to write the CHM file over /docs/Acme.dpr: it is an input of the build"
//   PreviousOutput previous = *PreviousOutput::set_aside("/docs/Help.chm");
//   // the compiler runs; Help.chm is now only what it writes
//   check_compiled_file("/docs/Help.chm") -> ok for a file that starts with "ITSF"
//   previous.discard();   // after success; on failure `restore()` (or the destructor)
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

namespace quillstone::render::chm {

/// The first four bytes of every HTML Help (CHM) file.
inline constexpr std::string_view kHtmlHelpSignature = "ITSF";

/// Whether `output_file` may be replaced by a CHM file: it does not exist, or it is a
/// regular file that starts with the HTML Help signature and is none of `inputs` (links
/// followed; a file that cannot be looked at is not one of them). Otherwise "Refusing to
/// write the CHM file over P: it is an input of the build" (or "... : it is a folder",
/// "...: it is not a CHM file"). Reads at most four bytes; changes nothing.
kestrine::Result<void> check_output_file(std::string_view output_file,
                                         std::span<const std::string> inputs);

/// Whether the compiler wrote an HTML Help file at `path`: "hhc.exe wrote no CHM file:
/// P (N B) does not start with the HTML Help signature" otherwise, or the system's error
/// when it cannot be read.
kestrine::Result<void> check_compiled_file(std::string_view path);

/// An earlier CHM file moved to a hidden name beside it while the compiler writes a new
/// one, so that a failed compile can put it back.
class PreviousOutput {
public:
  /// Moves `output_file` to ".qs-chm-<pid>.chm" beside it when it exists, so that what
  /// is at `output_file` afterwards is only what the compiler writes. Fails with "Cannot
  /// move the earlier CHM file P aside" caused by the system's error.
  static kestrine::Result<PreviousOutput> set_aside(std::string output_file);

  PreviousOutput(PreviousOutput &&other) noexcept;
  PreviousOutput &operator=(PreviousOutput &&) = delete;
  /// Restores unless `discard` or `restore` ran.
  ~PreviousOutput();

  /// After a good compile: removes the earlier file.
  void discard();
  /// After a failed compile: removes what the compiler left at the output's name and
  /// puts the earlier file back (when there was one). Failures are logged.
  void restore();

private:
  PreviousOutput(std::string output_file, std::optional<std::string> aside)
      : output_file_(std::move(output_file)), aside_(std::move(aside)) {}

  std::string output_file_;
  std::optional<std::string> aside_; // the hidden name, when there was an earlier file
  bool settled_ = false;
};

} // namespace quillstone::render::chm
