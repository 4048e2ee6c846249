/*
 * Implements the main window's side of the logic. It builds a client area under a sunken bevel,
 * whose vertical layout takes and releases view frames, and a transfer-watch timer that forwards
 * ticks to the logic. The TFMain logic is made last, once every widget exists, and is destroyed
 * first. Dialogs run modally on the stack, and Dialog and About point at them only while exec
 * runs. A close asks the logic first and emits Closed only when the logic agrees.
 */
#include "qt/Mainformvcl.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "desk/Mainform.h"
#include "qt/Aboutbox.h"
#include "qt/Commclos.h"
#include "qt/Formdialog.h"
#include "qt/Formview.h"
#include "qt/Layout.h"
#include "qt/Qthostloop.h"

TFMainVCL::TFMainVCL(TChannelFactory channels, QWidget* parent) : QMainWindow(parent) {
  setObjectName("FMain");
  setWindowTitle(TFMain::Caption);

  Client = new QWidget(this);
  Client->setObjectName("ClientArea");
  ClientLayout = new QVBoxLayout(Client);
  ClientLayout->setContentsMargins(0, 0, 0, 0);
  ClientLayout->setSpacing(0);
  auto* topBevel = new QFrame(Client);
  topBevel->setObjectName("TopBevel");
  topBevel->setFrameShape(QFrame::HLine);
  topBevel->setFrameShadow(QFrame::Sunken);
  topBevel->setFixedHeight(2);
  ClientLayout->addWidget(topBevel);
  setCentralWidget(Client);

  tmTransferWatch = new QTimer(this);
  tmTransferWatch->setObjectName("tmTransferWatch");
  tmTransferWatch->setInterval(TFMain::TransferWatchMs);
  connect(tmTransferWatch, &QTimer::timeout, this, [this] {
    // The Form check ignores a tick that arrives while no logic exists.
    if (Form) Form->tmTransferWatchTimer();
  });

  // Made after the client area and timer, because the logic receives this window while it is being
  // constructed and everything it may reach through it already exists.
  Form = std::make_unique<TFMain>(*this, AppHostLoop(), std::move(channels));
}

TFMainVCL::~TFMainVCL() { Form.reset(); }

TMenuSide& TFMainVCL::CreateMenus(const std::vector<TMenuRow>& rows) {
  MenuBar.Build(*menuBar(), rows);
  return MenuBar;
}

void TFMainVCL::RunTransferWatch(bool run) {
  if (run)
    tmTransferWatch->start();
  else
    tmTransferWatch->stop();
}

void TFMainVCL::SetCommClosing(TCommClosing* dialog) { CommClosing = dialog; }

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(const TForm& form) {
  return std::make_unique<TQtFormView>(form, Client);
}

void TFMainVCL::ShowView(TWidgetSide& view) {
  auto* widget = dynamic_cast<QWidget*>(&view);
  // A stretch of 1 gives the view all the height left below the 2-pixel bevel.
  ClientLayout->addWidget(widget, 1);
  widget->show();
}

void TFMainVCL::HideView(TWidgetSide& view) {
  auto* widget = dynamic_cast<QWidget*>(&view);
  ClientLayout->removeWidget(widget);
  widget->hide();
}

void TFMainVCL::PlaceWindow(int width, int height) {
  // Never larger than the work area: the views' memo and grid give way, the
  // controls keep their places. Placed again once the frame is known.
  DesignSize = QSize(width, height);
  PlaceInWorkArea(*this, width, height);
}

void TFMainVCL::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (Shown) return;
  Shown = true;
  // Placed a second time on the first show, because a window manager may report the frame margins
  // only now, so the frame can be counted within the work area.
  if (DesignSize.isValid()) PlaceWindow(DesignSize.width(), DesignSize.height());
}

void TFMainVCL::RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) {
  // created runs before exec, so the caller can fill the controls before the dialog appears;
  // OpenDialog returns the dialog only while exec blocks.
  TQtFormDialog dialog(this, form);
  created(dialog);
  Dialog = &dialog;
  dialog.exec();
  Dialog = nullptr;
}

void TFMainVCL::ShowAboutBox() {
  TAboutBox box(*Form, this);
  About = &box;
  box.exec();
  About = nullptr;
}

void TFMainVCL::ShowCommClosing() {
  if (CommClosing) CommClosing->show();
}

void TFMainVCL::HideCommClosing() {
  if (CommClosing) CommClosing->hide();
}

void TFMainVCL::CloseWindow() { close(); }

void TFMainVCL::HideWindow() { hide(); }

void TFMainVCL::closeEvent(QCloseEvent* event) {
  // When FormCloseQuery declines, ignoring the event keeps the window open and Closed is not
  // emitted.
  if (Form && Form->FormCloseQuery()) {
    event->accept();
    emit Closed();
  } else {
    event->ignore();
  }
}

void TFMainVCL::mousePressEvent(QMouseEvent* event) {
  // A click on the window's own surface (not on a view).
  if (event->button() == Qt::LeftButton && Form) Form->FormClick();
  QMainWindow::mousePressEvent(event);
}
