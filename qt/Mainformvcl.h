// The main window's widgets: the menus, the client area where the views'
// widget sides go, the transfer watch timer; it owns the main window's logic
// (desk/Mainform.h), made once the widgets exist, and passes the window's
// events to it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "core/Model.h"
#include "desk/Mainside.h"
#include "qt/Qtwidgetside.h"

class QAction;
class QDialog;
class QMenu;
class QTimer;
class QVBoxLayout;
class TCommClosing;
class TDlgConfigVCL;
class TFMain;

class TFMainVCL : public QMainWindow, public TMainSide {
  Q_OBJECT

 public:
  // Builds the widgets, then the logic, whose construction is FormCreate. A
  // channel factory, when given, builds every channel instead of the device
  // channels (tests, screenshots).
  explicit TFMainVCL(TChannelFactory channels = {}, QWidget* parent = nullptr);
  // The logic goes first (FormDestroy), while the widgets still exist.
  ~TFMainVCL() override;

  TFMain& Logic() const { return *Form; }
  // The hidden dialog shown while the communication ends for exit.
  void SetCommClosing(TCommClosing* dialog);
  // The settings dialog and the About box while they are open.
  TDlgConfigVCL* SettingsDialog() const { return DlgConfig; }
  QDialog* AboutBox() const { return About; }
  // Where the views go.
  QWidget* ClientArea() const { return Client; }

  // TMainSide.
  TWidgetSide& Controls() override { return MainControls; }
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrStart& view) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrSerSwDl& view) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrToolTotalHex& view) override;
  void ShowView(TWidgetSide& view) override;
  void HideView(TWidgetSide& view) override;
  void PlaceWindow(int width, int height) override;
  void RunSettingsDialog(TDlgConfig& dialog) override;
  void ShowAboutBox() override;
  void ShowCommClosing() override;
  void HideCommClosing() override;
  void CloseWindow() override;
  void HideWindow() override;

  // Menu items (their names are those the logic uses).
  QMenu* MIFile = nullptr;
  QAction* MIFileOpen = nullptr;
  QAction* MIFileExit = nullptr;
  QMenu* MIView = nullptr;
  QAction* MIViewSwDl = nullptr;      // runs the action MAViewSwDl
  QAction* MIViewSettings = nullptr;  // runs the action ViewSettings
  QMenu* mITools = nullptr;
  QAction* MITotalHexFile = nullptr;
  QMenu* MIHelp = nullptr;
  QAction* MIHelpAbout = nullptr;
  QTimer* tmTransferWatch = nullptr;

 signals:
  // The window accepted a close: the program ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void CreateMenus();

  TQtWidgetSide MainControls;
  std::unique_ptr<TFMain> Form;
  QPointer<TCommClosing> CommClosing;
  TDlgConfigVCL* DlgConfig = nullptr;
  QDialog* About = nullptr;
  QWidget* Client = nullptr;
  QVBoxLayout* ClientLayout = nullptr;
};
