// The dialog in which the user picks a link's target: a code element (typed, or picked in
// the structure tree), a language keyword or an address, with the text to show.
//
//   TfrmHyperlink dialog;
//   dialog.StructureView()->Initialize(provider, images);
//   dialog.FollowStructureSelection();
//   if (dialog.exec() == QDialog::Accepted) insert(dialog.LinkKind(), dialog.Target());
//
// Main thread only (a modal dialog).
#pragma once

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "corvane/components/base_form.h"
#include "quillstone/views/structure_forms.h"

namespace quillstone::views {

/// The kinds of link, in the order callers use.
enum class TLinkKind : int { Reference = 0, Langword = 1, Uri = 2 };

inline constexpr int kHyperlinkFormWidth = 617;
inline constexpr int kHyperlinkFormHeight = 465;

class TfrmHyperlink final : public corvane::components::TBaseForm {
  Q_OBJECT

public:
  explicit TfrmHyperlink(QWidget *parent = nullptr);
  ~TfrmHyperlink() override;

  TLinkKind LinkKind() const;
  /// Clicks the kind's button; a value outside 0..2 is ignored.
  void SetLinkKind(int kind);
  /// The reference, the selected keyword (empty when none) or the address.
  QString Target() const;
  QString DisplayName() const { return edtDisplayName->text(); }
  void SetDisplayName(const QString &name);
  QString Reference() const { return edtReference->text(); }
  void SetReference(const QString &reference);
  /// Selects the keyword's item (none when it is not in the list).
  void SelectLangword(const QString &keyword);
  void SetAddress(const QString &address) { edtUri->setText(address); }
  void HideDisplayName();
  void HideLangwordKind();
  void HideUriKind();
  /// Makes the structure view's selection fill the reference.
  void FollowStructureSelection();
  TfrmStructureView *StructureView() const { return structure_view_; }
  TfrmNavigationPath *NavigationPath() const { return navigation_path_; }
  /// OK is enabled when the current kind's field is not empty.
  void UpdateOkButton();

  QWidget *pnlDisplayName;
  QLineEdit *edtDisplayName;
  QToolButton *btnReference, *btnLangword, *btnURI;
  QStackedWidget *pgcMain;
  QWidget *tsMember, *tsLangword, *tsURI;
  QLineEdit *edtReference;
  QListWidget *lstLangWords;
  QLineEdit *edtUri;
  QPushButton *btnOK, *btnCancel;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

private:
  void StructureSelectionChanged();
  void ShowKind(QToolButton *button, QWidget *page, QWidget *focus);

  TfrmStructureView *structure_view_;
  TfrmNavigationPath *navigation_path_;
  QButtonGroup *kinds_;
};

} // namespace quillstone::views
