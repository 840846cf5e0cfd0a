/*
 * Turns a language server's line and character edits into byte-offset edits and writes them into
 * the IDE's source editors. For each document `ApplyWorkspaceEdit` finds the editor, compares its
 * change count with the one `TakeBufferCounters` noted earlier, and passes the edits to
 * `ApplyTextEdits`. There the whole list is converted, sorted and checked for overlaps before a
 * writer is created, so a refused list leaves its buffer untouched. Refusals travel as
 * `EEditRefused` and are caught per document; the remaining documents are still tried.
 */
#include "fennick/workspace_edits.h"

#include <algorithm>

#include "corvane/log/log.h"
#include "fennick/host/host.h"
#include "fennick/ide_lookups.h"
#include "language_server_protocol/uri.h"
#include "support/ascii.h"

namespace fennick::utils {

namespace category = corvane::log::category;
using corvane::log::LogDebug;
using corvane::log::LogError;

namespace {

// Folds ASCII case so that `Set` and `Get` meet on one key: "Unit1.PAS" and "unit1.pas" share a
// count.
std::string LowerKey(std::string_view file_name) {
  std::string key(file_name);
  for (char &c : key)
    c = kestrine::ascii_lower(c);
  return key;
}

/// Whether the first line-break character of the text is LF.
bool UsesBareLf(std::string_view text) {
  size_t first = text.find_first_of("\r\n");
  return first != std::string_view::npos && text[first] == '\n';
}

// Drops a CR only when an LF follows, so a lone CR survives: "a\r\nb\rc" becomes "a\nb\rc".
std::string CrLfToLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    out += text[i];
  }
  return out;
}

std::string Describe(const TPosition &p) {
  return "line " + std::to_string(p.Line) + ", character " + std::to_string(p.Character);
}

int32_t OffsetOrRefuse(const TLineMap &map, const TPosition &position, size_t index) {
  std::optional<int32_t> offset = PositionToOffset(map, position);
  if (!offset)
    throw EEditRefused("Edit " + std::to_string(index + 1) + " names " + Describe(position) +
                       ", outside the text");
  return *offset;
}

// The numeric values of the enumerators are the write order at one position, so reordering
// `TEditKind` changes what `WritesBefore` answers.
int KindRank(TEditKind kind) { return static_cast<int>(kind); }

/// The forward order of the writer; a stable sort keeps equal edits as they came.
bool WritesBefore(const THostTextEdit &a, const THostTextEdit &b) {
  if (a.Position != b.Position)
    return a.Position < b.Position;
  TEditKind ka = a.Kind(), kb = b.Kind();
  // Of two deletions or two replacements at one position the longer comes first; insertions skip
  // this and compare equal, which leaves them in the order received.
  if (ka == kb && ka != TEditKind::Insert)
    return a.Length > b.Length;
  return KindRank(ka) < KindRank(kb);
}

} // namespace

// "ab\r\nc" has the line starts 0 and 4 and the line ends 2 and 5: an end excludes the line's
// break. Both lists have the same length.
TLineMap TLineMap::Create(std::string_view text) {
  TLineMap map;
  map.LineStarts = ParseLineStarts(text);
  map.TextLength = static_cast<int32_t>(text.size());
  map.EndsWithBreak = !text.empty() && (text.back() == '\r' || text.back() == '\n');
  map.LineEnds.reserve(map.LineStarts.size());
  for (size_t i = 0; i < map.LineStarts.size(); ++i) {
    size_t end =
        i + 1 < map.LineStarts.size() ? static_cast<size_t>(map.LineStarts[i + 1]) : text.size();
    // The comparison with the line's start keeps an empty text or a leading break from being
    // indexed before its first byte.
    if (end > static_cast<size_t>(map.LineStarts[i]) && text[end - 1] == '\n')
      --end;
    if (end > static_cast<size_t>(map.LineStarts[i]) && text[end - 1] == '\r')
      --end;
    map.LineEnds.push_back(static_cast<int32_t>(end));
  }
  return map;
}

TEditKind THostTextEdit::Kind() const {
  if (Length == 0)
    return TEditKind::Insert;
  return NewText.empty() ? TEditKind::Delete : TEditKind::Replace;
}

// A final break adds no start: "a\r\nb\n" gives 0 and 3, and `EndsWithBreak` stands for the empty
// line behind it. The first pass counts for the reservation and the check at the end, so both
// passes must take CR LF as one break.
std::vector<int32_t> ParseLineStarts(std::string_view text) {
  if (text.empty())
    return {0};
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      ++count;
    } else if (text[i] == '\n') {
      ++count;
    }
  }
  if (text.back() != '\r' && text.back() != '\n')
    ++count;

  std::vector<int32_t> starts;
  starts.reserve(count);
  size_t line_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool ends_line = false;
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      ends_line = true;
    } else if (text[i] == '\n') {
      ends_line = true;
    }
    if (ends_line) {
      starts.push_back(static_cast<int32_t>(line_start));
      line_start = i + 1;
    }
  }
  if (line_start < text.size())
    starts.push_back(static_cast<int32_t>(line_start));
  if (starts.size() != count)
    throw corvane::EAssertionFailed("Assert failed in ParseLineStarts");
  return starts;
}

std::optional<int32_t> PositionToOffset(const TLineMap &map, const TPosition &position) {
  if (position.Line < 1 || position.Character < 0)
    return std::nullopt;
  size_t line = static_cast<size_t>(position.Line);
  if (line <= map.LineStarts.size()) {
    int32_t start = map.LineStarts[line - 1];
    int32_t end = line - 1 < map.LineEnds.size() ? map.LineEnds[line - 1] : map.TextLength;
    if (position.Character > end - start)
      return std::nullopt;
    return start + position.Character;
  }
  // The empty line after a final break (also the text's only line when it is empty).
  bool after_final_break = map.EndsWithBreak && line == map.LineStarts.size() + 1;
  if (after_final_break && position.Character == 0)
    return map.TextLength;
  return std::nullopt;
}

std::vector<THostTextEdit> ConvertToHostEdits(std::string_view text,
                                              const std::vector<TTextEdit> &edits) {
  bool bare_lf = UsesBareLf(text);
  TLineMap map = TLineMap::Create(text);
  std::vector<THostTextEdit> host_edits;
  host_edits.reserve(edits.size());
  for (size_t i = 0; i < edits.size(); ++i) {
    const TTextEdit &edit = edits[i];
    // Both ends are measured in the text as it was before any edit, so earlier edits in the list
    // shift nothing.
    int32_t start = OffsetOrRefuse(map, edit.Range.Start, i);
    int32_t end = OffsetOrRefuse(map, edit.Range.End, i);
    if (end < start)
      throw EEditRefused("Edit " + std::to_string(i + 1) + " ends at " + Describe(edit.Range.End) +
                         ", before its start");
    host_edits.push_back(
        {start, end - start, bare_lf ? CrLfToLf(edit.NewText) : std::string(edit.NewText)});
  }
  std::stable_sort(host_edits.begin(), host_edits.end(), WritesBefore);
  // Nothing may start inside what an earlier edit replaces; an insertion at the start of
  // a replacement follows it.
  int32_t covered_from = 0, covered_to = 0;
  for (const THostTextEdit &edit : host_edits) {
    // After a replacement of bytes 5 to 8, an insertion at 5 or 8 passes, one at 6 is refused, and
    // so is a second replacement at 5.
    bool inserts_at_start = edit.Length == 0 && edit.Position == covered_from;
    if (edit.Position < covered_to && !inserts_at_start)
      throw EEditRefused("Edits overlap at byte " + std::to_string(edit.Position));
    // An insertion at the start of the covered range must not shrink it, or a later edit inside
    // the replacement would go unnoticed.
    if (edit.Position + edit.Length > covered_to) {
      covered_from = edit.Position;
      covered_to = edit.Position + edit.Length;
    }
  }
  return host_edits;
}

// Expects the order `ConvertToHostEdits` gives and positions of the unedited text. The whole list
// goes through one writer and one commit.
void ApplyHostEdits(host::SourceEditor &editor, const std::vector<THostTextEdit> &edits) {
  LogDebug(category::FennickUtils, "Write to text editor: {}", editor.file_name());
  std::unique_ptr<host::EditWriter> writer = editor.create_undoable_writer();
  for (const THostTextEdit &edit : edits) {
    writer->copy_to(static_cast<size_t>(edit.Position));
    switch (edit.Kind()) {
    case TEditKind::Delete:
      writer->delete_to(static_cast<size_t>(edit.Position + edit.Length));
      break;
    case TEditKind::Replace:
      writer->delete_to(static_cast<size_t>(edit.Position + edit.Length));
      writer->insert(edit.NewText);
      break;
    case TEditKind::Insert: writer->insert(edit.NewText); break;
    }
  }
  writer->commit();
  writer.reset();
  LogDebug(category::FennickUtils, "Write finished");
}

void ApplyTextEdits(host::SourceEditor &editor, const std::vector<TTextEdit> &edits) {
  std::string text = editor.text();
  ApplyHostEdits(editor, ConvertToHostEdits(text, edits));
}

void TBufferCounters::Set(std::string_view file_name, uint64_t count) {
  counts_[LowerKey(file_name)] = count;
}

std::optional<uint64_t> TBufferCounters::Get(std::string_view file_name) const {
  auto it = counts_.find(LowerKey(file_name));
  if (it == counts_.end())
    return std::nullopt;
  return it->second;
}

// Without editor services the result is empty, which `EditorForDocument` takes to mean that no
// file was open.
TBufferCounters TakeBufferCounters() {
  TBufferCounters counters;
  host::Host *ide = host::IdeServices();
  host::EditorServices *editors = ide ? ide->editor_services() : nullptr;
  if (editors)
    for (host::SourceEditor *buffer : editors->buffers())
      counters.Set(buffer->file_name(), buffer->change_count());
  return counters;
}

namespace {

/// The source editor of the document's file; null when it has none. Raises
/// `EEditRefused` for a file outside the workspace or a buffer that changed.
host::SourceEditor *EditorForDocument(const std::string &file_name,
                                      const TBufferCounters *counters) {
  if (file_name.empty())
    throw EEditRefused("The document is no file");
  host::ModuleServices *modules = GetModuleServices();
  if (!modules)
    return nullptr;
  host::Module *module = modules->find_module(file_name);
  // A count without a module means the file was closed since the counts were taken, a module
  // without a count that it was opened since; both are refused.
  if (counters && counters->Get(file_name).has_value() != (module != nullptr))
    throw EEditRefused(std::string(kDocumentChangedMessage));
  if (!module) {
    if (!IsProjectGroupFile(file_name))
      throw EEditRefused("The file is neither open nor part of the project group");
    module = modules->open_module(file_name);
  }
  host::SourceEditor *editor = FindSourceEditor(module);
  if (!editor || !kestrine::ascii_iequals(editor->file_name(), file_name))
    return nullptr;
  if (counters) {
    // A module opened just above has no count, so there is nothing to compare.
    std::optional<uint64_t> then = counters->Get(file_name);
    if (then && *then != editor->change_count())
      throw EEditRefused(std::string(kDocumentChangedMessage));
  }
  return editor;
}

} // namespace

// A document without an editor is skipped and does not appear in the result. Exceptions other than
// `EEditRefused` end the loop, and nothing here takes back the documents already written.
std::vector<TRefusedDocument> ApplyWorkspaceEdit(const TWorkspaceEdit &edit,
                                                 const TBufferCounters *counters) {
  LogDebug(category::FennickUtils, "Apply Workspace Edit ({} changes)",
           edit.DocumentChanges.size());
  std::vector<TRefusedDocument> refused;
  for (const auto &document : edit.DocumentChanges) {
    std::string file_name = language_server_protocol::UriToFilePath(document.TextDocument.Uri);
    try {
      host::SourceEditor *editor = EditorForDocument(file_name, counters);
      if (!editor)
        continue;
      ApplyTextEdits(*editor, document.Edits);
    } catch (const EEditRefused &e) {
      std::string name = file_name.empty() ? document.TextDocument.Uri : file_name;
      LogError(category::FennickUtils, "Edits of {} not applied: {}", name, e.Message());
      refused.push_back({name, e.Message()});
    }
  }
  return refused;
}

} // namespace fennick::utils
