// The server's workspace edits applied to the IDE's editor buffers: positions (1-based
// lines, UTF-8 byte characters) become byte offsets, and each document's changes are
// written front to back by one undoable writer, one undo step per buffer.
//
//   ParseLineStarts("a\r\nb")                           -> {0, 3}
//   auto counters = TakeBufferCounters();               // when the request is sent
//   auto refused = ApplyWorkspaceEdit(answer, &counters);
//   refused -> {{"/p/Unit1.pas", "The document changed while the request ran; run it again."}}
//
// A document whose edits cannot be placed exactly (a position outside the text, edits that
// overlap, a buffer that changed since the counters were taken, a file that is neither open
// nor part of the project group) is left untouched, logged and answered among the refused;
// the other documents are still edited. Errors of the IDE's writer propagate. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/exceptions.h"
#include "fennick/host/editor.h"
#include "language_server_protocol/document_records.h"

namespace fennick::utils {

using language_server_protocol::TPosition;
using language_server_protocol::TTextEdit;
using language_server_protocol::TWorkspaceEdit;

/// The edits of one document cannot be applied as given; the message says why.
class EEditRefused : public corvane::Exception {
public:
  using corvane::Exception::Exception;
};

/// The line starts of a text and, for the checks, where each line's content ends (before
/// its line break) and whether the text ends with a break.
struct TLineMap {
  std::vector<int32_t> LineStarts;
  std::vector<int32_t> LineEnds;
  int32_t TextLength = 0;
  bool EndsWithBreak = false;

  static TLineMap Create(std::string_view text);
};

enum class TEditKind { Delete, Replace, Insert };

/// One change in buffer terms: `Length` bytes at byte `Position` replaced by `NewText`.
struct THostTextEdit {
  int32_t Position = 0;
  int32_t Length = 0;
  std::string NewText;

  TEditKind Kind() const;
  friend bool operator==(const THostTextEdit &, const THostTextEdit &) = default;
};

/// The byte offset of each line's start; CR LF, a lone CR and a lone LF each end a line,
/// and no entry follows a final break. The empty text gives {0}.
std::vector<int32_t> ParseLineStarts(std::string_view text);

/// The byte offset of a position; the empty line after a final break is the end of the
/// text. None for a line outside the text or a character beyond its line's content.
std::optional<int32_t> PositionToOffset(const TLineMap &map, const TPosition &position);

/// The edits as byte changes of `text`, sorted for one forward pass (by position; at one
/// position a longer Delete or Replace before a shorter one of the same kind, else Delete,
/// Replace, Insert; equal ones keep their order). In a buffer whose first line break is a
/// bare LF, each CR LF of a new text becomes LF. Raises `EEditRefused` for a position
/// outside the text, an end before its start, or edits that overlap.
std::vector<THostTextEdit> ConvertToHostEdits(std::string_view text,
                                              const std::vector<TTextEdit> &edits);

/// Writes the sorted edits into the editor through one undoable writer.
void ApplyHostEdits(host::SourceEditor &editor, const std::vector<THostTextEdit> &edits);

/// The buffer's content, converted and written; raises `EEditRefused` as
/// `ConvertToHostEdits` does, before anything is written.
void ApplyTextEdits(host::SourceEditor &editor, const std::vector<TTextEdit> &edits);

/// The change counters of the open buffers by file name (compared without case): taken
/// when a request goes out, they tell afterwards which buffers changed meanwhile.
class TBufferCounters {
public:
  void Set(std::string_view file_name, uint64_t count);
  /// None when the file had no buffer.
  std::optional<uint64_t> Get(std::string_view file_name) const;

private:
  std::map<std::string, uint64_t> counts_;
};

/// The counters of every open buffer now; empty when the IDE offers no editor services.
TBufferCounters TakeBufferCounters();

inline constexpr std::string_view kDocumentChangedMessage =
    "The document changed while the request ran; run it again.";

struct TRefusedDocument {
  std::string FileName;
  std::string Reason;
  friend bool operator==(const TRefusedDocument &, const TRefusedDocument &) = default;
};

/// Applies each document's edits to its buffer, opening a file of the project group that
/// has none. With `counters`, a buffer that was opened, closed or changed since they were
/// taken is not edited. A document whose file has no source editor is skipped. Answers the
/// documents refused, in order.
std::vector<TRefusedDocument> ApplyWorkspaceEdit(const TWorkspaceEdit &edit,
                                                 const TBufferCounters *counters = nullptr);

} // namespace fennick::utils
