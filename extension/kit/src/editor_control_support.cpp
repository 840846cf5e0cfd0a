/*
 * Forwards code folding requests to the folding object of an edit control, and gives a neutral
 * answer when there is none.
 */
#include "fennick/editor_control_support.h"

namespace fennick::editor {

namespace {
// Null for a null control as well as for one without folding, so the callers need a single check.
host::Folding *FoldingOf(host::EditControl *control) {
  return control ? control->folding() : nullptr;
}
} // namespace

TEditControlSupport &TEditControlSupport::Instance() {
  static TEditControlSupport instance;
  return instance;
}

bool TEditControlSupport::BlockIsElided(host::EditControl *control, int line) const {
  host::Folding *folding = FoldingOf(control);
  return folding && folding->block_is_elided(line);
}

// False means either that there is no folding or that the folding object declined.
bool TEditControlSupport::Elide(host::EditControl *control, int line) const {
  host::Folding *folding = FoldingOf(control);
  return folding && folding->elide(line);
}

bool TEditControlSupport::Unelide(host::EditControl *control, int line) const {
  host::Folding *folding = FoldingOf(control);
  return folding && folding->unelide(line);
}

int TEditControlSupport::GetPreviousUnElidedLine(host::EditControl *control, int line) const {
  host::Folding *folding = FoldingOf(control);
  // Without folding the given line itself is the answer, not the one before it.
  return folding ? folding->previous_unelided_line(line) : line;
}

} // namespace fennick::editor
