// The Qt widget side of a form: draws what the desktop logic says on the
// form's widgets, which its builder (qt/Formbuilder) made from the form's
// table and registered here by their form names. A name the table does not
// have is an error.
#pragma once

#include <QPalette>
#include <QPointer>
#include <map>
#include <string>

#include "desk/Widgetside.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QProgressBar;
class QPushButton;
class QWidget;
class TMemo;
class TRadioGroup;
class TStringGrid;

// A read-only edit that shows the start of its text (where a long text says
// what it is about) rather than its end.
void ShowTextStart(QWidget* edit);

class TQtWidgetSide : public TWidgetSide {
 public:
  // formName: for the errors about a name it does not have.
  explicit TQtWidgetSide(std::string formName);

  // The builder's: the widget of a row.
  void AddControl(const std::string& name, QObject* control);

  // The form's widget of that name and kind (tests, the screenshots); throws
  // when it has none.
  QLabel* Label(const std::string& name);
  QLineEdit* Edit(const std::string& name);
  QPushButton* Button(const std::string& name);
  QComboBox* Combo(const std::string& name);
  TRadioGroup* Radio(const std::string& name);
  TMemo* Memo(const std::string& name);
  TStringGrid* Grid(const std::string& name);
  QProgressBar* Bar(const std::string& name);
  QWidget* Widget(const std::string& name);

  void SetText(const std::string& control, const std::string& text) override;
  void SetHint(const std::string& control, const std::string& text) override;
  void SetVisible(const std::string& control, bool visible) override;
  void SetEnabled(const std::string& control, bool enabled) override;
  void SetItems(const std::string& control, const std::vector<std::string>& items) override;
  void SetItemIndex(const std::string& control, int index) override;
  void SetItemHints(const std::string& control, const std::vector<std::string>& hints) override;
  void MoveToLeftOf(const std::string& control, const std::string& other) override;
  int TextWidth(const std::string& control, const std::string& text) override;
  void MemoClear(const std::string& control) override;
  void MemoAppend(const std::string& control, const std::vector<std::string>& lines) override;
  void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) override;
  void GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) override;
  void GridSetRowCount(const std::string& control, int rows) override;
  void GridSetColWidth(const std::string& control, int col, int width) override;
  void GridSetCell(const std::string& control, int col, int row, const std::string& text) override;
  void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                       int32_t length) override;
  void GridShowRows(const std::string& control, int rowCount,
                    std::function<std::string(int col, int row)> cell) override;
  void ShowBar(const std::string& control, const TBarState& bar) override;

 private:
  // The form's widget of that name; throws when there is none.
  QObject* Control(const std::string& name);
  template <class T>
  T* ControlAs(const std::string& name, const char* kind);

  std::string FormName;
  std::map<std::string, QPointer<QObject>> Controls;
  // Each progress bar's palette as the style made it (TBarLook::Running).
  std::map<std::string, QPalette> BarPalettes;
};
