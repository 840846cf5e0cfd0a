/*
 * Builds and runs a dialog that picks a link's kind, target and display name. Three exclusive
 * buttons switch a stacked widget between a reference page with a structure tree, a keyword list
 * and an address field. LinkKind reads the checked button, and Target reads the input that belongs
 * to it. Once FollowStructureSelection has hooked up the tree's controller, selecting a node
 * writes its reference into the edit field. Changes to the inputs go through UpdateOkButton, which
 * sets OK by whether the current kind has a target.
 */
#include "quillstone/views/hyperlink_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace quillstone::views {

namespace {

QFrame *Bevel(QWidget *parent, QFrame::Shape shape) {
  auto *line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

} // namespace

TfrmHyperlink::TfrmHyperlink(QWidget *parent)
    : TBaseForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmHyperlink");
  setWindowTitle("Hyperlink");
  resize(kHyperlinkFormWidth, kHyperlinkFormHeight);
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The display name along the top.
  pnlDisplayName = new QWidget(this);
  pnlDisplayName->setObjectName("pnlDisplayName");
  pnlDisplayName->setFixedHeight(43);
  auto *top = new QHBoxLayout(pnlDisplayName);
  top->setContentsMargins(8, 4, 8, 4);
  top->setSpacing(10);
  auto *link_to = new QLabel("Link to:", pnlDisplayName);
  auto *display_label = new QLabel("Display Name:", pnlDisplayName);
  edtDisplayName = new QLineEdit(pnlDisplayName);
  edtDisplayName->setObjectName("edtDisplayName");
  display_label->setBuddy(edtDisplayName);
  top->addWidget(link_to);
  top->addStretch(0);
  top->addWidget(display_label);
  top->addWidget(edtDisplayName, 1);
  root->addWidget(pnlDisplayName);

  // The kind buttons on the left, the kind's page beside them.
  auto *middle = new QWidget(this);
  middle->setObjectName("pnl1");
  auto *row = new QHBoxLayout(middle);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto *buttons = new QWidget(middle);
  buttons->setObjectName("pnlButtons");
  buttons->setFixedWidth(100);
  auto *column = new QVBoxLayout(buttons);
  column->setContentsMargins(4, 4, 4, 4);
  kinds_ = new QButtonGroup(this);
  // Exclusive checking keeps one kind checked at a time, which LinkKind relies on.
  kinds_->setExclusive(true);
  auto kind_button = [&](const char *name, const char *caption) {
    auto *button = new QToolButton(buttons);
    button->setObjectName(name);
    button->setText(caption);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kinds_->addButton(button);
    column->addWidget(button);
    return button;
  };
  btnReference = kind_button("btnReference", "Reference");
  btnLangword = kind_button("btnLangword", "Langword");
  btnURI = kind_button("btnURI", "URI");
  column->addStretch(1);
  row->addWidget(buttons);
  row->addWidget(Bevel(middle, QFrame::VLine));

  pgcMain = new QStackedWidget(middle);
  pgcMain->setObjectName("pgcMain");
  pgcMain->setFocusPolicy(Qt::NoFocus);
  auto page = [&](const char *name, const char *caption) {
    auto *widget = new QWidget(pgcMain);
    widget->setObjectName(name);
    widget->setWindowTitle(caption);
    pgcMain->addWidget(widget);
    return widget;
  };
  tsMember = page("tsMember", "Member");
  tsLangword = page("tsLangword", "Langword");
  tsURI = page("tsURI", "URI");

  auto *member = new QVBoxLayout(tsMember);
  member->addWidget(new QLabel("Reference:", tsMember));
  edtReference = new QLineEdit(tsMember);
  edtReference->setObjectName("edtReference");
  member->addWidget(edtReference);
  auto *structure = new QWidget(tsMember);
  structure->setObjectName("pnlStructure");
  auto *structure_layout = new QVBoxLayout(structure);
  structure_layout->setContentsMargins(0, 0, 0, 0);
  navigation_path_ = new TfrmNavigationPath(structure);
  structure_view_ = new TfrmStructureView(structure);
  structure_layout->addWidget(navigation_path_);
  structure_layout->addWidget(structure_view_, 1);
  // The path can be attached before the view has a controller, because its callback looks the
  // controller up when clicked.
  structure_view_->AttachNavigationPath(navigation_path_);
  structure_view_->setFocusPolicy(Qt::NoFocus);
  structure_view_->tvStructure()->setFrameShape(QFrame::StyledPanel);
  structure_view_->tvStructure()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  structure_view_->tvStructure()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  member->addWidget(structure, 1);

  auto *langword = new QVBoxLayout(tsLangword);
  lstLangWords = new QListWidget(tsLangword);
  lstLangWords->setObjectName("lstLangWords");
  QFont tahoma("Tahoma");
  tahoma.setPointSize(14);
  lstLangWords->setFont(tahoma);
  // These are the exact texts that Target returns and SelectLangword looks for.
  lstLangWords->addItems({"nil", "sealed", "static", "abstract", "virtual"});
  langword->addWidget(lstLangWords);

  auto *uri = new QVBoxLayout(tsURI);
  uri->addWidget(new QLabel("Address:", tsURI));
  edtUri = new QLineEdit(tsURI);
  edtUri->setObjectName("edtUri");
  uri->addWidget(edtUri);
  uri->addStretch(1);
  row->addWidget(pgcMain, 1);
  root->addWidget(middle, 1);

  // OK and Cancel along the bottom.
  root->addWidget(Bevel(this, QFrame::HLine));
  auto *bottom = new QWidget(this);
  bottom->setObjectName("pnl2");
  bottom->setFixedHeight(48);
  auto *actions = new QHBoxLayout(bottom);
  actions->addStretch(1);
  btnOK = new QPushButton("OK", bottom);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", bottom);
  btnCancel->setObjectName("btnCancel");
  actions->addWidget(btnOK);
  actions->addWidget(btnCancel);
  root->addWidget(bottom);

  // The clicked signal fires for user clicks and click(), but not for setChecked(), so code must
  // choose a kind through click() to change the page.
  connect(btnReference, &QToolButton::clicked, this,
          [this] { ShowKind(btnReference, tsMember, edtReference); });
  connect(btnLangword, &QToolButton::clicked, this,
          [this] { ShowKind(btnLangword, tsLangword, lstLangWords); });
  connect(btnURI, &QToolButton::clicked, this, [this] { ShowKind(btnURI, tsURI, edtUri); });
  connect(edtReference, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
  connect(edtUri, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
  connect(lstLangWords, &QListWidget::itemSelectionChanged, this, [this] { UpdateOkButton(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The filter lets this form see Tab before the edit field does; eventFilter handles it.
  edtReference->installEventFilter(this);

  // The click checks the button and shows its page through ShowKind, so it must follow the
  // connections above.
  btnReference->click();
  // No input has changed yet, so no signal has set the OK button; the empty reference leaves it
  // disabled.
  UpdateOkButton();
  edtDisplayName->setFocus();
  // rect() starts at 0,0, so its centre is half the form's size. A 400 by 300 form on a free area
  // of 1920 by 1040 at the origin goes to x = 959 - 199 = 760 and y = 519 - 149 = 370.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmHyperlink::~TfrmHyperlink() = default;

void TfrmHyperlink::ShowKind(QToolButton *button, QWidget *page, QWidget *focus) {
  button->setChecked(true);
  pgcMain->setCurrentWidget(page);
  focus->setFocus();
}

// Uri is the answer when neither of the other two buttons is checked.
TLinkKind TfrmHyperlink::LinkKind() const {
  if (btnReference->isChecked())
    return TLinkKind::Reference;
  if (btnLangword->isChecked())
    return TLinkKind::Langword;
  return TLinkKind::Uri;
}

// 0, 1 and 2 select reference, langword and URI, in the order of the array; other values leave the
// current kind unchanged.
void TfrmHyperlink::SetLinkKind(int kind) {
  QToolButton *buttons[] = {btnReference, btnLangword, btnURI};
  if (kind < 0 || kind > 2)
    return;
  buttons[kind]->click();
  buttons[kind]->setChecked(true);
}

QString TfrmHyperlink::Target() const {
  switch (LinkKind()) {
  case TLinkKind::Reference: return edtReference->text();
  case TLinkKind::Langword: {
    // With no keyword selected the target is an empty string.
    QList<QListWidgetItem *> selected = lstLangWords->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
  }
  case TLinkKind::Uri: return edtUri->text();
  }
  return {};
}

void TfrmHyperlink::SetDisplayName(const QString &name) {
  edtDisplayName->setText(name);
  UpdateOkButton();
}

void TfrmHyperlink::SetReference(const QString &reference) {
  edtReference->setText(reference);
  // textChanged is not emitted when the new text equals the old, so the button is refreshed
  // explicitly.
  UpdateOkButton();
}

void TfrmHyperlink::SelectLangword(const QString &keyword) {
  // The old selection is cleared first, so a keyword that is not in the list leaves nothing
  // selected.
  lstLangWords->clearSelection();
  lstLangWords->setCurrentItem(nullptr);
  QList<QListWidgetItem *> found = lstLangWords->findItems(keyword, Qt::MatchExactly);
  if (!found.isEmpty())
    lstLangWords->setCurrentItem(found.front());
  UpdateOkButton();
}

void TfrmHyperlink::HideDisplayName() { pnlDisplayName->hide(); }

void TfrmHyperlink::HideLangwordKind() {
  btnLangword->hide();
  tsLangword->setEnabled(false);
}

void TfrmHyperlink::HideUriKind() {
  btnURI->hide();
  tsURI->setEnabled(false);
}

// Needs the controller that the structure view gets from Initialize; without one the call does
// nothing. Initialize makes a new controller each time, so the callback has to be set again after
// it.
void TfrmHyperlink::FollowStructureSelection() {
  if (auto *controller = structure_view_->TreeController())
    controller->OnSelectionChanged(
        [this](structure::TTreeControllerBase &) { StructureSelectionChanged(); });
}

void TfrmHyperlink::StructureSelectionChanged() {
  std::vector<TStructureNode *> selected = structure_view_->tvStructure()->SelectedElements();
  // The tree's own selection has priority; the controller's is the fallback when the tree reports
  // none.
  if (selected.empty())
    if (auto *controller = structure_view_->TreeController())
      selected = controller->Selection();
  // Only the first selected node counts. A symbol gives its Cref, a file its Name without folder
  // and extension, and another kind of node, or none, clears the field.
  TStructureNode *node = selected.empty() ? nullptr : selected.front();
  QString reference;
  if (node && node->NodeKind() == structure::TNodeKind::nkSymbol)
    reference = QString::fromStdString(static_cast<structure::TSymbolNode *>(node)->Cref);
  else if (node && node->NodeKind() == structure::TNodeKind::nkFile)
    reference = QString::fromStdString(static_cast<structure::TFileNode *>(node)->Name);
  edtReference->setText(reference);
  UpdateOkButton();
}

// Only the current kind's input counts; text in the other fields has no effect. An address is
// checked just for being non-empty.
void TfrmHyperlink::UpdateOkButton() {
  bool ok = false;
  switch (LinkKind()) {
  case TLinkKind::Reference: ok = !edtReference->text().isEmpty(); break;
  case TLinkKind::Langword: ok = !lstLangWords->selectedItems().isEmpty(); break;
  case TLinkKind::Uri: ok = !edtUri->text().isEmpty(); break;
  }
  btnOK->setEnabled(ok);
}

bool TfrmHyperlink::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edtReference && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // Plain Tab goes straight to the tree, and returning true stops Qt from also moving the focus
    // on. Shift+Tab keeps its normal handling.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
      structure_view_->tvStructure()->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

void TfrmHyperlink::keyPressEvent(QKeyEvent *event) {
  bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter with Shift or Ctrl is left to the base class.
  if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
    if (btnOK->isEnabled())
      btnOK->click();
    // The key is accepted even while OK is disabled, so it goes no further.
    event->accept();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

void TfrmHyperlink::showEvent(QShowEvent *event) {
  TBaseForm::showEvent(event);
  // This moves the focus away from the display name field that the constructor chose.
  structure_view_->tvStructure()->setFocus();
}

bool TfrmHyperlink::event(QEvent *event) {
  // Focus goes to the tree on activation only while the reference page is up, so the other pages
  // keep theirs.
  if (event->type() == QEvent::WindowActivate && pgcMain->currentWidget() == tsMember)
    structure_view_->tvStructure()->setFocus();
  return TBaseForm::event(event);
}

} // namespace quillstone::views

#include "quillstone/views/moc_hyperlink_form.cpp"
