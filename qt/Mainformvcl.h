// The main window's widgets: the menu bar built from the logic's rows, the
// client area where the views' frames go, the transfer watch timer; it owns
// the main window's logic (desk/Mainform.h), made once the window exists,
// and passes the window's events to it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "core/Model.h"
#include "desk/Mainside.h"
#include "qt/Menubar.h"

class QDialog;
class QTimer;
class QVBoxLayout;
class TCommClosing;
class TFMain;
class TQtFormDialog;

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
  // The dialog run from its form (the settings dialog) and the About box
  // while they are open.
  TQtFormDialog* OpenDialog() const { return Dialog; }
  QDialog* AboutBox() const { return About; }
  // Where the views go.
  QWidget* ClientArea() const { return Client; }
  // The menu bar's menus and items by their form names.
  const TQtMenuBar& Menus() const { return MenuBar; }
  QTimer* tmTransferWatch = nullptr;

  // TMainSide.
  TMenuSide& CreateMenus(const std::vector<TMenuRow>& rows) override;
  void RunTransferWatch(bool run) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(const TForm& form) override;
  void ShowView(TWidgetSide& view) override;
  void HideView(TWidgetSide& view) override;
  void PlaceWindow(int width, int height) override;
  void RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) override;
  void ShowAboutBox() override;
  void ShowCommClosing() override;
  void HideCommClosing() override;
  void CloseWindow() override;
  void HideWindow() override;

 signals:
  // The window accepted a close: the program ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TQtMenuBar MenuBar;
  std::unique_ptr<TFMain> Form;
  QPointer<TCommClosing> CommClosing;
  TQtFormDialog* Dialog = nullptr;
  QDialog* About = nullptr;
  QWidget* Client = nullptr;
  QVBoxLayout* ClientLayout = nullptr;
  // The size PlaceWindow was given, for placing it again once its frame is
  // known (the first show).
  QSize DesignSize;
  bool Shown = false;
};
