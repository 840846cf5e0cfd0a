#include "corvane/components/task_progress_form.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace corvane::components {
namespace {

// The designed width; the height is what the controls need.
constexpr int kProgressFormWidth = 360;

} // namespace

TfrmTaskProgress::TfrmTaskProgress(QWidget *parent)
    : TBaseForm(parent, Qt::Dialog | Qt::FramelessWindowHint),
      tmr_check_task_(this, QStringLiteral("tmrCheckTask")),
      controller_(tmr_check_task_,
                  [this](progressform::TModalResult result) { done(static_cast<int>(result)); }) {
  setObjectName(QStringLiteral("frmTaskProgress"));
  setWindowTitle(QStringLiteral("Progress"));
  setModal(true);

  auto *panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("pnlMain"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Plain);

  lbl_info_ = new QLabel(QStringLiteral("Progress..."), panel);
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));

  progress_bar_ = new QProgressBar(panel);
  progress_bar_->setObjectName(QStringLiteral("pbProgress"));
  progress_bar_->setRange(0, 0); // no end: the bar runs to and fro
  progress_bar_->setTextVisible(false);

  btn_cancel_ = new QPushButton(QStringLiteral("Cancel"), panel);
  btn_cancel_->setObjectName(QStringLiteral("btnCancel"));
  btn_cancel_->setAutoDefault(false); // Enter does not cancel; Escape does (reject)
  connect(btn_cancel_, &QPushButton::clicked, this, &TfrmTaskProgress::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_cancel_);
  auto *panel_layout = new QVBoxLayout(panel);
  panel_layout->addWidget(lbl_info_);
  panel_layout->addWidget(progress_bar_);
  panel_layout->addLayout(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);

  resize(kProgressFormWidth, sizeHint().height());
}

TfrmTaskProgress::~TfrmTaskProgress() = default;

void TfrmTaskProgress::SetTask(threading::ITaskRef task,
                               std::shared_ptr<threading::ICancellationTokenSource> source) {
  controller_.SetTask(std::move(task), std::move(source));
}

void TfrmTaskProgress::done(int r) {
  TBaseForm::done(r);
  controller_.Closed();
}

void TfrmTaskProgress::reject() { controller_.CancelClicked(); }

void TfrmTaskProgress::closeEvent(QCloseEvent *event) {
  if (!controller_.CloseQuery()) {
    event->ignore();
    return;
  }
  // Allowed (no task, or a cancelled one): closed as with Cancel, as a modal window is.
  TBaseForm::closeEvent(event);
}

void TfrmTaskProgress::setVisible(bool visible) {
  // Placed before it shows, so it neither jumps nor centres itself over its parent.
  if (visible && !isVisible()) {
    QScreen *on = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    if (on != nullptr) {
      QRect frame(QPoint(0, 0), frameGeometry().size());
      frame.moveCenter(on->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  TBaseForm::setVisible(visible);
}

} // namespace corvane::components

#include "corvane/components/moc_task_progress_form.cpp"
