// The hyperlink dialog of the page commands over the extension's hyperlink form.
//
//   auto dialog = MakeHyperlinkFormDialog(frame, [&](TfrmStructureView &view) {
//     view.Initialize(structure, images);          // the host's structure and images
//   });
//   commands.InsertHyperlink([&] { return std::move(dialog); });
//
// Main thread only (a modal dialog).
#pragma once

#include <functional>
#include <memory>

#include "quillstone/page_commands.h"

class QWidget;

namespace quillstone::views {
class TfrmStructureView;
}

namespace quillstone::editor {

/// Gives the dialog's structure view its data before the dialog opens.
using TPrepareHyperlinkForm = std::function<void(quillstone::views::TfrmStructureView &)>;

/// A new hyperlink form over `parent`, its structure view prepared by `prepare` (when
/// set) and following the structure's selection.
std::unique_ptr<IHyperlinkDialog> MakeHyperlinkFormDialog(QWidget *parent,
                                                          const TPrepareHyperlinkForm &prepare);

} // namespace quillstone::editor
