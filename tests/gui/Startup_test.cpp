// The program's own start-up (the test program starts through it): exact
// window titles, menus without stray check boxes, and Help, About.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "qt/Aboutbox.h"
#include "qt/Formdialog.h"
#include "desk/Frameserswdl.h"
#include "qt/Formview.h"
#include "qt/Memo.h"
#include "qt/Stringgrid.h"
#include "comm/Portaccess.h"
#include "files/Version.h"
#include "tests/gui/Guifixture.h"
#include "tests/support/Eventloop.h"

TEST_F(GuiTest, TitlesAreExactlyTheCaptions) {
  // A display name of its own would be appended by the toolkit to every
  // title the window manager shows.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  EXPECT_EQ(QCoreApplication::applicationName(), "QMScaleService");
  EXPECT_EQ(QApplication::font().pixelSize(), 11) << "the forms' font from the start-up";

  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  EXPECT_EQ(Main->windowTitle(), "QMScaleService.091116.1.7");
  EXPECT_EQ(Closing->windowTitle(), "Afslutter");

  QString settingsTitle;
  QTimer::singleShot(0, [&] {
    if (TQtFormDialog* d = Main->OpenDialog()) {
      settingsTitle = d->windowTitle();
      d->Button("BCancel")->click();
    }
  });
  Main->Menus().Action("MIViewSettings")->trigger();
  EXPECT_EQ(settingsTitle, "Configuration");

  // A message box of the toolkit, as File, Exit shows it; No keeps the window.
  SetDialogs(nullptr);
  QString boxTitle;
  QString boxText;
  QTimer::singleShot(100, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxTitle = box->windowTitle();
      boxText = box->text();
      box->button(QMessageBox::No)->click();
    }
  });
  Main->Menus().Action("MIFileExit")->trigger();
  SetDialogs(&Dialogs);
  EXPECT_EQ(boxTitle, "Close");
  EXPECT_EQ(boxText, "Close communication?");
  EXPECT_TRUE(Main->isVisible());
}

// The program's icon on the main window, the settings dialog, the closing
// dialog, the About box and the toolkit's message boxes.
TEST_F(GuiTest, EveryWindowAndBoxShowsTheProgramsIcon) {
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull()) << "the start-up sets the program's icon";
  EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  EXPECT_EQ(Main->windowIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(Closing->windowIcon().cacheKey(), icon.cacheKey());
  qint64 settings = 0, about = 0;
  QTimer::singleShot(0, [&] {
    if (TQtFormDialog* d = Main->OpenDialog()) {
      settings = d->windowIcon().cacheKey();
      d->Button("BCancel")->click();
    }
  });
  Main->Menus().Action("MIViewSettings")->trigger();
  QTimer::singleShot(0, [&] {
    if (auto* box = dynamic_cast<TAboutBox*>(Main->AboutBox())) {
      about = box->windowIcon().cacheKey();
      box->BOk->click();
    }
  });
  Main->Menus().Action("MIHelpAbout")->trigger();
  EXPECT_EQ(settings, icon.cacheKey());
  EXPECT_EQ(about, icon.cacheKey());
  QMessageBox box;
  EXPECT_EQ(box.windowIcon().cacheKey(), icon.cacheKey());
}

// The main window is never larger than the screen's work area (the
// offscreen screen is smaller than the design): the memo and the grid give
// way, the controls keep their places.
TEST_F(GuiTest, TheMainWindowShrinksToTheWorkAreaAndTheControlsKeepTheirPlaces) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize frame = Main->frameGeometry().size() - Main->size();
  EXPECT_EQ(Main->frameGeometry().size(),
            QSize(std::min(1024 + frame.width(), work.width()), std::min(768 + frame.height(), work.height())));
  EXPECT_TRUE(work.contains(Main->frameGeometry()));
  TQtFormView& w = Widgets(OpenDownloadView(1));
  QApplication::processEvents();
  EXPECT_EQ(w.Button("bOpen")->geometry(), QRect(456, 104, 129, 25));
  EXPECT_LE(w.Memo("mHexFile")->geometry().bottom(), w.height() - FrameMargin);
  EXPECT_LE(w.Grid("sgBinData")->geometry().right(), w.width() - FrameMargin);
}

// No label is covered by the control after it, and the combo boxes and the
// unit's edit show their longest texts in full, in the toolkit's font.
TEST_F(GuiTest, TextsAreNotCutByTheControlsBesideThem) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  TQtFormView& w = Widgets(OpenDownloadView(1));
  for (const auto& [label, control] : {std::pair{"lConnection", "cbConnectionType"}, {"lOperation", "cbOperation"}}) {
    SCOPED_TRACE(label);
    const QLabel* l = w.Label(label);
    EXPECT_LT(l->x() + l->fontMetrics().horizontalAdvance(l->text()), w.Combo(control)->x());
  }
  EXPECT_EQ(w.Combo("cbConnectionType")->x(), w.Combo("cbOperation")->x()) << "one column";
  QComboBox* operation = w.Combo("cbOperation");
  // The box's own measure of its widest entry.
  operation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  EXPECT_GE(operation->width(), operation->sizeHint().width());
  QLineEdit* unit = w.Edit("EUnit");
  EXPECT_GT(unit->width(), unit->fontMetrics().horizontalAdvance("Loadcell communication") + 4);
}

TEST_F(GuiTest, OnlyTheItemsTheFormsCheckAreCheckable) {
  StartMain("[CONFIG]\r\nTOOLMENU=1\r\n");
  QStringList checkable;
  for (QAction* menu : Main->menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      if (item->isCheckable()) checkable << item->objectName();
  EXPECT_EQ(checkable, (QStringList{"MIViewSwDl", "MIViewRunHistory", "MIViewDevice", "MITotalHexFile"}));
}

TEST_F(GuiTest, HelpAboutSaysWhatThisIsAndWhereItKeepsItsThings) {
  StartMain("[CONFIG]\r\nTOOLMENU=1\r\n");
  QStringList menus;
  for (QAction* menu : Main->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Tools", "&Help"}));

  QString title;
  QString text;
  QTimer::singleShot(0, [&] {
    if (auto* box = dynamic_cast<TAboutBox*>(Main->AboutBox())) {
      title = box->windowTitle();
      text = box->lText->text();
      box->BOk->click();
    }
  });
  Main->Menus().Action("MIHelpAbout")->trigger();
  EXPECT_EQ(Main->AboutBox(), nullptr);
  EXPECT_EQ(title, "About");
  const std::string about = text.toStdString();
  for (const std::string& expected :
       {std::string("Version ") + QMSS_VERSION, std::string("commit ") + QMSS_BUILD_COMMIT,
        std::string(QMSS_BUILD_DATE), std::string("Qt ") + qVersion(), "INI file: " + Path("QMScaleService.INI"),
        "Log file: " + Path("LOG.TXT"), std::string("COM1-COM32: /dev/ttyS0-31"),
        std::string("COM33-COM64: /dev/ttyUSB0-31"), "COM200: " + Pty.SlavePath()})
    EXPECT_NE(about.find(expected), std::string::npos) << "\"" << expected << "\" missing from\n" << about;
}

// A user who may open no serial device is told once what to do about it; the
// INI remembers that the box was shown, so the next start stays quiet.
TEST_F(GuiTest, SerialAccessHintIsShownOnceWhenNoDeviceMayBeOpened) {
  struct Restore {
    ~Restore() { SetSerialAccessCheck(nullptr); }
  } restore;
  auto hints = [this] {
    int n = 0;
    for (const TShownMessage& m : Dialogs.Messages) n += m.Caption == "Serial ports";
    return n;
  };

  SetSerialAccessCheck([] { return false; });
  StartMain();
  EXPECT_EQ(hints(), 0) << "a user with access sees no hint";
  DestroyMain();

  SetSerialAccessCheck([] { return true; });
  StartMain();
  ASSERT_EQ(hints(), 1);
  const TShownMessage& hint = Dialogs.Messages.back();
  EXPECT_NE(hint.Text.find("dialout"), std::string::npos);
  EXPECT_NE(hint.Text.find("udev rule"), std::string::npos);
  EXPECT_EQ(hint.Buttons, mbOK);
  DestroyMain();
  const std::string ini = ReadFile("QMScaleService.INI");
  EXPECT_NE(ini.find("SERIALHINTSHOWN=1"), std::string::npos);

  StartMain(ini, true, false);
  EXPECT_EQ(hints(), 1) << "shown once only";
}
