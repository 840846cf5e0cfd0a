/*
 * Puts the hyperlink form behind the IHyperlinkDialog interface, so that the page commands can
 * work with std::string and TLinkKind and need no knowledge of the widget. The factory builds the
 * form, lets the caller prepare its structure view, and hands it out as an interface pointer that
 * owns the form.
 */
#include "quillstone/hyperlink_dialog.h"

#include "quillstone/views/hyperlink_form.h"

namespace quillstone::editor {

namespace {

class THyperlinkFormDialog final : public IHyperlinkDialog {
public:
  explicit THyperlinkFormDialog(QWidget *parent) : form_(parent) {}
  void HideDisplayName() override { form_.HideDisplayName(); }
  void HideLangwordKind() override { form_.HideLangwordKind(); }
  void HideUriKind() override { form_.HideUriKind(); }
  // The cast passes the bare number on, so the enumerators of TLinkKind must keep the values the
  // form expects.
  void SetLinkKind(TLinkKind kind) override { form_.SetLinkKind(static_cast<int>(kind)); }
  TLinkKind LinkKind() const override {
    switch (form_.LinkKind()) {
    case views::TLinkKind::Langword: return TLinkKind::Langword;
    case views::TLinkKind::Uri: return TLinkKind::Uri;
    // Whatever the form reports besides Langword and Uri counts as a reference.
    default: return TLinkKind::Reference;
    }
  }
  void SetReference(const std::string &reference) override {
    form_.SetReference(QString::fromStdString(reference));
  }
  std::string Reference() const override { return form_.Reference().toStdString(); }
  void SetDisplayName(const std::string &name) override {
    form_.SetDisplayName(QString::fromStdString(name));
  }
  std::string DisplayName() const override { return form_.DisplayName().toStdString(); }
  void SetAddress(const std::string &address) override {
    form_.SetAddress(QString::fromStdString(address));
  }
  void SelectLangword(const std::string &word) override {
    form_.SelectLangword(QString::fromStdString(word));
  }
  std::string Target() const override { return form_.Target().toStdString(); }
  // Blocks in the form's own event loop until the user closes it; anything but acceptance gives
  // false.
  bool ShowModal() override { return form_.exec() == QDialog::Accepted; }
  views::TfrmHyperlink &Form() { return form_; }

private:
  views::TfrmHyperlink form_;
};

} // namespace

std::unique_ptr<IHyperlinkDialog> MakeHyperlinkFormDialog(QWidget *parent,
                                                          const TPrepareHyperlinkForm &prepare) {
  auto dialog = std::make_unique<THyperlinkFormDialog>(parent);
  // Both the callback and the view may be absent. Preparation comes before the form starts to
  // follow the view's selection.
  if (prepare && dialog->Form().StructureView())
    prepare(*dialog->Form().StructureView());
  dialog->Form().FollowStructureSelection();
  return dialog;
}

} // namespace quillstone::editor
