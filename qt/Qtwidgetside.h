// The Qt widget side of a form: draws what the desktop logic says on the
// form's widgets, found by their object names (the form names: "bOpen",
// "MIViewSwDl", "tmTransferWatch"). Each form's widget side derives from it
// besides its QWidget and connects its widgets' signals to the logic's
// handlers.
#pragma once

#include <QPalette>
#include <QPointer>
#include <map>
#include <string>

#include "desk/Widgetside.h"

class QObject;
class QWidget;

// A read-only edit that shows the start of its text (where a long text says
// what it is about) rather than its end.
void ShowTextStart(QWidget* edit);

class TQtWidgetSide : public TWidgetSide {
 public:
  explicit TQtWidgetSide(QObject& root);

  void SetText(const std::string& control, const std::string& text) override;
  void SetHint(const std::string& control, const std::string& text) override;
  void SetVisible(const std::string& control, bool visible) override;
  void SetEnabled(const std::string& control, bool enabled) override;
  void SetChecked(const std::string& control, bool checked) override;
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
  void ShowBar(const std::string& control, const TBarState& bar) override;

 protected:
  // The form's object of that name; throws when there is none.
  QObject* Control(const std::string& name);
  template <class T>
  T* ControlAs(const std::string& name);

 private:
  QObject& Root;
  std::map<std::string, QPointer<QObject>> Found;
  // Each progress bar's palette as the style made it (TBarLook::Running).
  std::map<std::string, QPalette> BarPalettes;
};
