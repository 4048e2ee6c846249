// The download and parameter view's widgets and their event handlers.
#pragma once

#include <QPalette>
#include <QWidget>
#include <string>

#include "app/Dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TController;
class TFMain;
class TFrSerSwDl;
class TMemo;
class TModel;
class TStringGrid;

// Where the view's open and save dialogs start: the program's folder, or the
// working folder when the user cannot write in the program's folder.
std::string DialogStartFolder(const std::string& programFolder);

// How the progress bar is coloured: the style's own while a run is under way
// and after one that completed; the error colour after a failure, a neutral
// one after a stop, each with text that reads well on it.
enum class TBarLook { Running, Failed, Stopped };

class TFrSerSwDlVCL : public QWidget {
 public:
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 690;

  TFrSerSwDlVCL(TFMain& main, TFrSerSwDl& view, TModel& model, TController& controller, QWidget* parent);

  QLabel* lConnection;
  QComboBox* cbConnectionType;
  QLabel* lOperation;
  QComboBox* cbOperation;
  QLabel* LPort;
  QLineEdit* EPort;
  QLabel* Label1;
  QLineEdit* eFileName;
  QPushButton* bOpen;
  QLabel* LState;
  QLineEdit* eState;
  QPushButton* bDownload;
  QLabel* lLength;
  QLineEdit* eLength;
  QLineEdit* eAddr;
  QLabel* lUnit;
  QLineEdit* EUnit;
  // The share of the running transfer done; hidden while idle.
  QProgressBar* pbProgress;
  TMemo* mHexFile;
  TStringGrid* sgBinData;
  TFileDialogRequest ODHexFile;
  TFileDialogRequest sdParFile;
  // The folder of the program's executable, where the dialogs start when the
  // user may write there (DialogStartFolder).
  std::string ProgramFolder;

  void bOpenClick();
  void bDownloadClick();
  void cbConnectionTypeChange();
  void cbOperationChange();

  // Subscription callbacks of the model's three status texts.
  static void StateTextChanged(void* self);
  static void AddressTextChanged(void* self);
  static void UnitTextChanged(void* self);

  // Memo height and grid geometry follow the frame's size.
  void FitToFrame();
  // The state text: its start shown (where a long text says what it is
  // about), the whole of it as the field's tooltip.
  void ShowState(const std::string& text);
  void ColourBar(TBarLook look);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OpenFile();
  void SaveReceivedLines();
  // Reads a HEX file for the current operation, warns about what its load
  // report found and hands it to the controller; false when nothing was loaded.
  void LoadHexFile(const std::string& fileName);
  void LoadParameterFile(const std::string& fileName);
  // "The file holds no data for <operation>." in the form's error box.
  void RefuseFileWithoutData();

  QPalette BarPalette;  // the style's, for TBarLook::Running
  TFMain& Main;
  TFrSerSwDl& View;
  TModel& Model;
  TController& Controller;
};
