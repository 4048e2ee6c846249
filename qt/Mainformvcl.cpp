#include "qt/Mainformvcl.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "desk/Mainform.h"
#include "qt/Aboutbox.h"
#include "qt/Commclos.h"
#include "qt/Fdlgconfigvcl.h"
#include "qt/Frameserswdlvcl.h"
#include "qt/Framestartvcl.h"
#include "qt/Frametooltotalhexvcl.h"
#include "qt/Qthostloop.h"

TFMainVCL::TFMainVCL(TChannelFactory channels, QWidget* parent)
    : QMainWindow(parent), MainControls(*static_cast<QObject*>(this)) {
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

  CreateMenus();
  tmTransferWatch = new QTimer(this);
  tmTransferWatch->setObjectName("tmTransferWatch");
  tmTransferWatch->setInterval(TFMain::TransferWatchMs);
  connect(tmTransferWatch, &QTimer::timeout, this, [this] {
    if (Form) Form->tmTransferWatchTimer();
  });

  Form = std::make_unique<TFMain>(*this, AppHostLoop(), std::move(channels));
}

TFMainVCL::~TFMainVCL() { Form.reset(); }

void TFMainVCL::CreateMenus() {
  MIFile = menuBar()->addMenu("&File");
  MIFile->setObjectName("MIFile");
  MIFileOpen = MIFile->addAction("&Open");
  MIFileOpen->setObjectName("MIFileOpen");
  MIFileOpen->setShortcut(QKeySequence("Ctrl+O"));
  MIFileOpen->setVisible(false);  // always hidden; does nothing
  MIFile->addSeparator();
  MIFileExit = MIFile->addAction("E&xit");
  MIFileExit->setObjectName("MIFileExit");
  MIFileExit->setShortcut(QKeySequence("Ctrl+X"));
  connect(MIFileExit, &QAction::triggered, this, [this] { Form->MIFileExitClick(); });

  MIView = menuBar()->addMenu("&View");
  MIView->setObjectName("MIView");
  MIViewSwDl = MIView->addAction("Software &download");
  MIViewSwDl->setObjectName("MIViewSwDl");
  MIViewSwDl->setShortcut(QKeySequence("Ctrl+D"));
  MIViewSwDl->setCheckable(true);
  connect(MIViewSwDl, &QAction::triggered, this, [this] { Form->MAViewSwDlExecute(); });
  MIView->addSeparator();
  MIViewSettings = MIView->addAction("&Settings");
  MIViewSettings->setObjectName("MIViewSettings");
  MIViewSettings->setShortcut(QKeySequence("Ctrl+S"));
  connect(MIViewSettings, &QAction::triggered, this, [this] { Form->ViewSettingsExecute(); });

  mITools = menuBar()->addMenu("&Tools");
  mITools->setObjectName("mITools");
  MITotalHexFile = mITools->addAction("Total He&x File");
  MITotalHexFile->setObjectName("MITotalHexFile");
  MITotalHexFile->setCheckable(true);
  connect(MITotalHexFile, &QAction::triggered, this, [this] { Form->MITotalHexFileClick(); });

  MIHelp = menuBar()->addMenu("&Help");
  MIHelp->setObjectName("MIHelp");
  MIHelpAbout = MIHelp->addAction("&About");
  MIHelpAbout->setObjectName("MIHelpAbout");
  connect(MIHelpAbout, &QAction::triggered, this, [this] { Form->MIHelpAboutClick(); });
}

void TFMainVCL::SetCommClosing(TCommClosing* dialog) { CommClosing = dialog; }

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrStart& view) {
  return std::make_unique<TFrStartVCL>(view, Client);
}

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrSerSwDl& view) {
  return std::make_unique<TFrSerSwDlVCL>(view, Client);
}

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrToolTotalHex& view) {
  return std::make_unique<TFrToolTotalHexVCL>(view, Client);
}

void TFMainVCL::ShowView(TWidgetSide& view) {
  auto* widget = dynamic_cast<QWidget*>(&view);
  ClientLayout->addWidget(widget, 1);
  widget->show();
}

void TFMainVCL::HideView(TWidgetSide& view) {
  auto* widget = dynamic_cast<QWidget*>(&view);
  ClientLayout->removeWidget(widget);
  widget->hide();
}

void TFMainVCL::PlaceWindow(int width, int height) {
  resize(width, height);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    const int top = (s.height() - height - 10) / 2;
    const int left = (s.width() - width) / 2;
    move(left >= 0 ? left : x(), top >= 0 ? top : y());
  }
}

void TFMainVCL::RunSettingsDialog(TDlgConfig& dialog) {
  TDlgConfigVCL vcl(this, dialog);
  DlgConfig = &vcl;
  vcl.exec();
  DlgConfig = nullptr;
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
