// Folding of the IDE's editor control, which the extension uses to fold documentation
// comments and to centre lines.
//
//   auto& support = TEditControlSupport::Instance();
//   if (!support.BlockIsElided(control, 12)) support.Elide(control, 12);
//
// A control of a host that cannot fold reports every line unfolded, does nothing on
// `Elide`/`Unelide` (answering false), and answers a line itself as its previous
// unfolded line. A null control is treated the same.
#pragma once

#include "fennick/host/editor.h"

namespace fennick::editor {

class TEditControlSupport {
public:
  /// The one instance of the process.
  static TEditControlSupport &Instance();

  bool BlockIsElided(host::EditControl *control, int line) const;
  bool Elide(host::EditControl *control, int line) const;
  bool Unelide(host::EditControl *control, int line) const;
  int GetPreviousUnElidedLine(host::EditControl *control, int line) const;
};

} // namespace fennick::editor
