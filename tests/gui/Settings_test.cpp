// The settings dialog as the main window opens it from View, Settings.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "qt/Formdialog.h"
#include "comm/Channelcodes.h"
#include "comm/Portmap.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "tests/gui/Guifixture.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"

class SettingsTest : public GuiTest {
 protected:
  // Opens the dialog from the menu; act runs while it is shown and closes it.
  void WithDialog(const std::function<void(TQtFormDialog&)>& act) {
    // Set only once the callback holds the dialog. A failing ASSERT inside the lambda returns from
    // the lambda alone, so a false flag afterwards is what reports that act never ran.
    bool ran = false;
    // A zero-delay timer fires from the event loop that the menu action runs while the dialog is
    // shown, so the callback sees the open dialog. The test relies on the trigger below not
    // returning before the dialog closes.
    QTimer::singleShot(0, [&] {
      TQtFormDialog* dialog = Main->OpenDialog();
      ASSERT_NE(dialog, nullptr);
      ran = true;
      act(*dialog);
      // Closes the dialog when act left it open, so the action's loop ends and the trigger below
      // can return. Act may itself click Apply or Cancel.
      if (dialog->isVisible()) dialog->Button("BCancel")->click();
    });
    Main->Menus().Action("MIViewSettings")->trigger();
    EXPECT_TRUE(ran);
    // OpenDialog must report no dialog again after closing, so each WithDialog call starts fresh.
    EXPECT_EQ(Main->OpenDialog(), nullptr) << "the dialog lives only while it is shown";
  }
  // Texts of all entries in list order; an empty box gives an empty list.
  static QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  // COM6 and COM200 both map to the pty's slave device, so both would open. Extra is appended as
  // is and must bring its own CRLF.
  std::string Ports(const std::string& extra = "") {
    return "[PORTS]\r\nCOM6=" + Pty.SlavePath() + "\r\nCOM200=" + Pty.SlavePath() + "\r\n" + extra;
  }
};

// COM6 opens as well as COM200, yet the dialog must leave it out.
TEST_F(SettingsTest, PortSixIsNeverListedAndTheConfiguredPortAlwaysIs) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nPORT=200\r\n" + Ports());
  Main->Logic().Config.Port = 150;  // configured, but nothing opens as COM150
  WithDialog([&](TQtFormDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Configuration");
    // As designed where the screen's work area allows (the offscreen screen
    // is narrower).
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Decoration size is the outer frame minus the client area. The expected outer size is the
    // design's 862 by 606 plus this, each side capped by the work area, so an 800-pixel-wide work
    // area gives exactly 800.
    const QSize frame = d.frameGeometry().size() - d.size();
    EXPECT_EQ(d.frameGeometry().size(),
              QSize(std::min(862 + frame.width(), work.width()), std::min(606 + frame.height(), work.height())));
    EXPECT_TRUE(work.contains(d.frameGeometry())) << "within the work area";
    const QStringList ports = Items(d.Combo("cbPort"));
    EXPECT_FALSE(ports.contains("COM6")) << ports.join(' ').toStdString();
    EXPECT_TRUE(ports.contains("COM200"));
    // COM150 is the configured port, so it is listed and current although nothing opens as it.
    EXPECT_EQ(d.Combo("cbPort")->currentText(), "COM150");
    EXPECT_TRUE(d.Combo("cbPort")->isEnabled());
    EXPECT_EQ(Items(d.Combo("cbMode")), (QStringList{"None", "Serial"}));
    // Index 1 is Serial, from CONNECTION=Serial in the INI.
    EXPECT_EQ(d.Combo("cbMode")->currentIndex(), 1);
    // The button named BOk is captioned Apply.
    EXPECT_EQ(d.Button("BOk")->text(), "&Apply");
    EXPECT_EQ(d.Button("BCancel")->text(), "&Cancel");
  });
}

TEST_F(SettingsTest, ApplyingUnchangedValuesRestartsNothingAndAChangeRestarts) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n" + Ports());
  // Apply with nothing touched must leave no restart pending.
  WithDialog([](TQtFormDialog& d) { d.Button("BOk")->click(); });
  EXPECT_FALSE(Main->Logic().RestartPending);

  WithDialog([](TQtFormDialog& d) {
    // COM200 is picked first to show that a port chosen before switching to None is not stored.
    GuiTest::Choose(d.Combo("cbPort"), d.Combo("cbPort")->findText("COM200"));
    GuiTest::Choose(d.Combo("cbMode"), 0);
    // Mode None replaces the port list with the single entry None and disables the box.
    EXPECT_EQ(Items(d.Combo("cbPort")), QStringList{"None"});
    EXPECT_FALSE(d.Combo("cbPort")->isEnabled());
    GuiTest::Choose(d.Combo("cbMode"), 1);
    EXPECT_TRUE(d.Combo("cbPort")->isEnabled()) << "back to Serial probes the ports again";
    EXPECT_TRUE(Items(d.Combo("cbPort")).contains("COM200"));
    // Ends on None, so Apply stores connection 0 and port 0 despite the earlier COM200.
    GuiTest::Choose(d.Combo("cbMode"), 0);
    d.Button("BOk")->click();
  });
  EXPECT_TRUE(Main->Logic().RestartPending);
  EXPECT_EQ(Main->Logic().Config.Connection, 0);
  EXPECT_EQ(Main->Logic().Config.Port, 0);
  StartView();  // as "None" in the view's own combo box
  // Lets the pending restart finish before the next dialog opens.
  ASSERT_TRUE(WaitForRestart());

  // Cancel leaves everything as it was.
  WithDialog([](TQtFormDialog& d) {
    // Serial is chosen but cancelled, so neither the connection nor the restart flag may change.
    GuiTest::Choose(d.Combo("cbMode"), 1);
    d.Button("BCancel")->click();
  });
  EXPECT_FALSE(Main->Logic().RestartPending);
  EXPECT_EQ(Main->Logic().Config.Connection, 0);
}

// One operation index per row, whether the dialog shows its line controls, and the parity text
// then expected; Parity is not read when Line is false.
struct LineSettingsCase {
  int Operation;
  bool Line;  // baud rate and parity shown
  const char* Parity;
};

class LineSettingsTest : public SettingsTest, public ::testing::WithParamInterface<LineSettingsCase> {};

TEST_P(LineSettingsTest, EveryOperationWithASerialLineOffersItsRateAndParity) {
  const LineSettingsCase& c = GetParam();
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n" + Ports());
  // Selects the operation first, since the dialog's line controls follow it.
  OpenDownloadView(c.Operation);
  WithDialog([&](TQtFormDialog& d) {
    // isVisibleTo the dialog checks each widget's own shown state up to the dialog. All five
    // widgets must follow c.Line together.
    EXPECT_EQ(d.Combo("cbBaudRate")->isVisibleTo(&d), c.Line);
    EXPECT_EQ(d.Label("lBaudrate")->isVisibleTo(&d), c.Line);
    EXPECT_EQ(d.Combo("cbParity")->isVisibleTo(&d), c.Line);
    EXPECT_EQ(d.Label("lParity")->isVisibleTo(&d), c.Line);
    EXPECT_EQ(d.Label("lLineOf")->isVisibleTo(&d), c.Line);
    if (c.Line) {
      // After their labels in this font, side by side.
      EXPECT_GE(d.Combo("cbBaudRate")->x(), 280);
      EXPECT_GE(d.Combo("cbParity")->x(), 448);
      // Equal y keeps the two boxes on one row.
      EXPECT_EQ(d.Combo("cbParity")->y(), d.Combo("cbBaudRate")->y());
      EXPECT_EQ(d.Combo("cbBaudRate")->currentText(), "1200") << "the INI's default";
      // Only N and E are offered; KeptParityTest covers letters the list cannot show.
      EXPECT_EQ(Items(d.Combo("cbParity")), (QStringList{"N(one)", "E(ven)"}));
      EXPECT_EQ(d.Combo("cbParity")->currentText(), c.Parity);
      EXPECT_EQ(d.Label("lLineOf")->text().toStdString(),
                std::string("for ") + FindOperation(c.Operation)->Name);
      EXPECT_GT(d.Label("lLineOf")->width(), 100) << "as wide as its text";
    }
  });
}

// Operation 0 has no serial line; operations 1 to 5 show it, each with even parity selected.
INSTANTIATE_TEST_SUITE_P(Operations, LineSettingsTest,
                         ::testing::Values(LineSettingsCase{0, false, ""}, LineSettingsCase{1, true, "E(ven)"},
                                           LineSettingsCase{2, true, "E(ven)"}, LineSettingsCase{3, true, "E(ven)"},
                                           LineSettingsCase{4, true, "E(ven)"}, LineSettingsCase{5, true, "E(ven)"}));

TEST_F(SettingsTest, TheK7310RateIsSetHereAndKeptInItsIniSection) {
  // The INI starts without a section for this operation; the test expects the save to create it.
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n" + Ports());
  WithDialog([](TQtFormDialog& d) {
    GuiTest::Choose(d.Combo("cbBaudRate"), d.Combo("cbBaudRate")->findText("115200"));
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetBaudRate(), 115200);
  EXPECT_TRUE(Main->Logic().RestartPending) << "the channel opens the line anew";
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Widgets(DownloadView()).Label("lLine")->text(), "115200 baud, parity E");
  // The INI is read only after the main window is destroyed, which the test relies on for the
  // settings to be written.
  DestroyMain();
  const std::string ini = ReadFile("QMScaleService.INI");
  // Searching for BAUDRATE from the header's position means a BAUDRATE line earlier in the file
  // cannot pass the check.
  const size_t at = ini.find("[Software Download - K7310]\r\n");
  ASSERT_NE(at, std::string::npos) << ini;
  EXPECT_NE(ini.find("BAUDRATE=115200\r\n", at), std::string::npos) << ini;
}

TEST_F(SettingsTest, ARateTheListLacksIsListedAndKept) {
  // 4800 comes from the operation's own INI section.
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - TRX5170L\r\n"
            "[Software Download - TRX5170L]\r\nBAUDRATE=4800\r\n" + Ports());
  WithDialog([](TQtFormDialog& d) {
    EXPECT_EQ(d.Combo("cbBaudRate")->currentText(), "4800");
    // The full list in ascending order, with 4800 in its place.
    EXPECT_EQ(Items(d.Combo("cbBaudRate")),
              (QStringList{"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}));
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetBaudRate(), 4800);
  EXPECT_FALSE(Main->Logic().RestartPending) << "nothing changed";

  WithDialog([](TQtFormDialog& d) {
    // A real change to 57600 is stored and needs a restart.
    GuiTest::Choose(d.Combo("cbBaudRate"), d.Combo("cbBaudRate")->findText("57600"));
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetBaudRate(), 57600);
  ASSERT_TRUE(WaitForRestart());
}

TEST_F(SettingsTest, AChangedParityIsStoredForTheUploadOperation) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - DOWNLOAD\r\n" + Ports());
  WithDialog([](TQtFormDialog& d) {
    // Index 0 is N(one), which the model holds as the letter N.
    GuiTest::Choose(d.Combo("cbParity"), 0);
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetParity(), 'N');
  EXPECT_TRUE(Main->Logic().RestartPending);
  ASSERT_TRUE(WaitForRestart());
}

TEST_F(SettingsTest, WithoutAnyPortTheModeIsForcedToNone) {
  // Every COM number points at nothing.
  std::string ports = "[PORTS]\r\n";
  // COM1 to COM256 all map to a path that does not exist, so no port opens.
  for (int n = 1; n <= 256; ++n) ports += "COM" + std::to_string(n) + "=/nonexistent/tty\r\n";
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nPORT=5\r\n" + ports, true, false);
  EXPECT_EQ(Main->Logic().Config.Connection, 0) << "no port at start: connection None, port 0";
  EXPECT_EQ(Main->Logic().Config.Port, 0);
  StartView();
  WithDialog([](TQtFormDialog& d) {
    EXPECT_EQ(d.Combo("cbMode")->currentIndex(), 0);
    // With no port at all, Mode cannot be set back to Serial.
    EXPECT_FALSE(d.Combo("cbMode")->isEnabled());
    EXPECT_EQ(Items(d.Combo("cbPort")), QStringList{"None"});
  });
}

TEST_F(SettingsTest, ModeNoneGivesTheStartViewAndSerialAfterItProbesAPort) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n" + Ports());
  WithDialog([](TQtFormDialog& d) {
    // Choosing None clears the stored port to 0.
    GuiTest::Choose(d.Combo("cbMode"), 0);
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().Config.Port, 0);
  StartView();
  // The start view's box follows the stored connection, index 0 being None.
  EXPECT_EQ(Widgets(StartView()).Combo("cbConnectionType")->currentIndex(), 0);
  ASSERT_TRUE(WaitForRestart());

  // "Serial" in the start view: a port that opens, not COM0.
  Choose(Widgets(StartView()).Combo("cbConnectionType"), 1);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_GT(Main->Logic().Config.Port, 0);
  // The channel holds the port now, so the test cannot open it itself: the
  // channel opened it.
  EXPECT_FALSE(ComDevicePath(Main->Logic().Config.Port).empty());
  // The streamed state text is evaluated only when the check fails.
  EXPECT_NE(Main->Logic().ModelRef().ChannelState(), CmState::PortAbsent) << Main->Logic().ModelRef().SwDl.StateText.Get();
  EXPECT_TRUE(Widgets(DownloadView()).Combo("cbOperation")->isEnabled());
  // Texts().front() runs only on failure, that is when Messages is not empty, so it never reads an
  // empty list.
  EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().front();

  // And Mode "Serial" from the start view gives the download view.
  WithDialog([](TQtFormDialog& d) {
    // Back to None first, so the next dialog starts from the start view.
    GuiTest::Choose(d.Combo("cbMode"), 0);
    d.Button("BOk")->click();
  });
  ASSERT_TRUE(WaitForRestart());
  WithDialog([](TQtFormDialog& d) {
    GuiTest::Choose(d.Combo("cbMode"), 1);
    // The port list is probed anew once Serial is chosen, so COM200 can be found.
    GuiTest::Choose(d.Combo("cbPort"), d.Combo("cbPort")->findText("COM200"));
    d.Button("BOk")->click();
  });
  DownloadView();
  // The chosen port is stored, not the one the start view found.
  EXPECT_EQ(Main->Logic().Config.Port, 200);
  ASSERT_TRUE(WaitForRestart());
}

// A PARITY value for the INI and the letter the model should hold; the empty value maps to the NUL
// char.
struct ParityCase {
  const char* InIni;   // the PARITY value at start
  char Letter;         // what the model holds
};

class KeptParityTest : public SettingsTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(KeptParityTest, ApplyWithoutAParityChoiceKeepsTheLetterAndTheIniGetsNoNul) {
  const ParityCase& c = GetParam();
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - DOWNLOAD\r\n"
            "[Parameters from device to PC - DOWNLOAD]\r\nPARITY=" + std::string(c.InIni) + "\r\n" + Ports());
  // The model keeps the letter as read, even one the combo cannot show.
  ASSERT_EQ(Main->Logic().ModelRef().SwDl.GetParity(), c.Letter);
  WithDialog([](TQtFormDialog& d) {
    EXPECT_EQ(d.Combo("cbParity")->currentIndex(), -1) << "a letter the list cannot show";
    // Apply without touching parity must neither change the letter nor count as a change.
    d.Button("BOk")->click();
  });
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.GetParity(), c.Letter);
  EXPECT_FALSE(Main->Logic().RestartPending) << "nothing changed";
  DestroyMain();
  const std::string ini = ReadFile("QMScaleService.INI");
  // A NUL letter must not reach the file as a NUL byte.
  EXPECT_EQ(ini.find('\0'), std::string::npos);
  const std::string section = "[Parameters from device to PC - DOWNLOAD]\r\n";
  const size_t at = ini.find(section);
  ASSERT_NE(at, std::string::npos);
  // The value is written back as read; the empty one as PARITY= with nothing after it.
  EXPECT_NE(ini.find("PARITY=" + std::string(c.InIni) + "\r\n", at), std::string::npos) << ini;
}

INSTANTIATE_TEST_SUITE_P(Letters, KeptParityTest,
                         ::testing::Values(ParityCase{"O", 'O'}, ParityCase{"M", 'M'}, ParityCase{"", '\0'}));

TEST_F(SettingsTest, EachPortEntryNamesItsDevice) {
  // Adds COM150, pointing at a device path that does not exist.
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n" + Ports("COM150=/dev/qmss-no-such-port\r\n"));
  Main->Logic().Config.Port = 150;  // listed, though it does not open
  WithDialog([&](TQtFormDialog& d) {
    const int pty = d.Combo("cbPort")->findText("COM200");
    ASSERT_GE(pty, 0);
    // Each entry's tool tip is item data under Qt::ToolTipRole; the pty entry's starts with its
    // device path.
    const QString tip = d.Combo("cbPort")->itemData(pty, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(Pty.SlavePath()))) << tip.toStdString();
    EXPECT_TRUE(tip.contains("No adapter information in sysfs")) << tip.toStdString();
    QComboBox* ports = d.Combo("cbPort");
    const QString missing = ports->itemData(ports->findText("COM150"), Qt::ToolTipRole).toString();
    // A device that is absent gets its path and Not present on a second line.
    EXPECT_EQ(missing, "/dev/qmss-no-such-port\nNot present");
    // The box's own tool tip mirrors the current entry, COM150 here.
    EXPECT_EQ(d.Combo("cbPort")->toolTip(), missing) << "the selected entry's";
  });
}

TEST_F(SettingsTest, SerialWithoutAnyPortStaysAtTheStartViewAndSaysWhatToDo) {
  std::string ports = "[PORTS]\r\n";
  for (int n = 1; n <= 256; ++n) ports += "COM" + std::to_string(n) + "=/nonexistent/tty\r\n";
  // Starts at None with every port missing, so the start view is shown.
  StartMain("[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\n" + ports, true, false);
  // Choosing Serial finds no port, shows one message and sets the box back to None.
  Choose(Widgets(StartView()).Combo("cbConnectionType"), 1);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text,
            "No serial port could be opened. Connect the adapter, then choose \"Serial\" again.");
  EXPECT_EQ(Main->Logic().Config.Connection, 0);
  EXPECT_EQ(Widgets(StartView()).Combo("cbConnectionType")->currentIndex(), 0);
  ASSERT_TRUE(WaitForRestart());
}
