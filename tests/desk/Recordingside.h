// Widget sides that draw nothing: each records every control's state as the
// desktop logic last set it, so that the logic's rules can be checked without
// a toolkit, in milliseconds. Each is made from its form's table (or the menu
// bar's rows) and starts as the form's design; a name that is not in the
// table, the logic's or a test's, fails the test.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/Form.h"
#include "desk/Mainside.h"
#include "desk/Menuside.h"
#include "desk/Widgetside.h"

class TFMain;

struct TControlState {
  std::string Text;
  std::string Hint;
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  std::vector<std::string> Items;
  std::vector<std::string> ItemHints;
  int ItemIndex = -1;
  std::string LeftOf;  // MoveToLeftOf's other control
  std::vector<std::string> Memo;
  // Grid: the columns of the last layout, the row count, the cells set
  // since (the header row's included), a dump's base and length.
  std::vector<TGridColumn> Columns;
  std::map<int, int> Widths;  // by column, as last set
  int Rows = 0;
  std::map<std::pair<int, int>, std::string> Cells;  // (col, row)
  bool Dump = false;
  int32_t DumpBase = 0;
  int32_t DumpLength = 0;
  // Rows on demand (GridShowRows): the body's cells, as the toolkit asks.
  std::function<std::string(int col, int row)> RowCells;
  TBarState Bar;
};

class TRecordingSide : public TWidgetSide {
 public:
  explicit TRecordingSide(const TForm& form);

  // The control's state; a name the form does not have fails the test.
  TControlState& operator[](const std::string& control) { return State(control); }
  // A cell as the grid shows it: as set, or asked of rows on demand.
  std::string Cell(const std::string& control, int col, int row);
  // The user's click on a button, or pick of an entry in a combo box or
  // radio group: the form's handler runs.
  void Click(const std::string& control);
  void Choose(const std::string& control, int index);
  // A file dropped on the form: its drop handler runs (a form without one
  // fails the test).
  void Drop(const std::string& file);
  const TForm& Form() const { return Design; }
  // Text widths of a fixed font: 6 pixels a character.
  static constexpr int CharWidth = 6;

  void SetText(const std::string& control, const std::string& text) override { State(control).Text = text; }
  void SetHint(const std::string& control, const std::string& text) override { State(control).Hint = text; }
  void SetVisible(const std::string& control, bool visible) override { State(control).Visible = visible; }
  void SetEnabled(const std::string& control, bool enabled) override { State(control).Enabled = enabled; }
  void SetItems(const std::string& control, const std::vector<std::string>& items) override;
  void SetItemIndex(const std::string& control, int index) override;
  void SetItemHints(const std::string& control, const std::vector<std::string>& hints) override {
    State(control).ItemHints = hints;
  }
  void MoveToLeftOf(const std::string& control, const std::string& other) override;
  int TextWidth(const std::string& control, const std::string& text) override;
  void MemoClear(const std::string& control) override { State(control).Memo.clear(); }
  void MemoAppend(const std::string& control, const std::vector<std::string>& lines) override;
  void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) override {
    State(control).Memo = *lines;
  }
  void GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) override;
  void GridSetRowCount(const std::string& control, int rows) override;
  void GridSetColWidth(const std::string& control, int col, int width) override {
    State(control).Widths[col] = width;
  }
  void GridSetCell(const std::string& control, int col, int row, const std::string& text) override;
  void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                       int32_t length) override;
  void GridShowRows(const std::string& control, int rowCount,
                    std::function<std::string(int col, int row)> cell) override;
  void ShowBar(const std::string& control, const TBarState& bar) override { State(control).Bar = bar; }

  std::map<std::string, TControlState> Controls;
  bool Shown = false;  // placed in the client area

 private:
  TControlState& State(const std::string& control);
  const TControlRow* Row(const std::string& control);

  TForm Design;
  TControlState Unknown;  // what a name the form does not have records into
};

// The menu bar, made from its rows, recording each menu's and item's state.
class TRecordingMenus : public TMenuSide {
 public:
  void Build(const std::vector<TMenuRow>& rows);
  // The item's state; a name the bar does not have fails the test.
  TControlState& operator[](const std::string& item) { return State(item); }
  // The user chooses the item: its handler runs.
  void Click(const std::string& item);

  void SetVisible(const std::string& item, bool visible) override { State(item).Visible = visible; }
  void SetEnabled(const std::string& item, bool enabled) override { State(item).Enabled = enabled; }
  void SetChecked(const std::string& item, bool checked) override { State(item).Checked = checked; }

 private:
  TControlState& State(const std::string& item);

  std::vector<TMenuRow> Rows;
  std::map<std::string, TControlState> Items;
  TControlState Unknown;
};

class TRecordingMainSide : public TMainSide {
 public:
  TMenuSide& CreateMenus(const std::vector<TMenuRow>& rows) override;
  void RunTransferWatch(bool run) override { TransferWatchRuns = run; }
  std::unique_ptr<TWidgetSide> CreateViewSide(const TForm& form) override;
  void ShowView(TWidgetSide& view) override;
  void HideView(TWidgetSide& view) override;
  void PlaceWindow(int width, int height) override { Placed = {width, height}; }
  void RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) override;
  void ShowAboutBox() override { ++AboutBoxes; }
  void ShowCommClosing() override { CommClosingShown = true; }
  void HideCommClosing() override { CommClosingShown = false; }
  // Asks the logic, as a window's close does; Closed once it agreed.
  void CloseWindow() override;
  void HideWindow() override { WindowHidden = true; }

  TRecordingMenus Menus;
  bool TransferWatchRuns = false;
  // The widget side of the view shown in the client area.
  TRecordingSide* View = nullptr;
  // Runs while a dialog is up, after its FormCreate: what the user does
  // there (the default clicks its cancel button).
  std::function<void(TRecordingSide&)> InDialog;
  TFMain* Form = nullptr;
  std::pair<int, int> Placed{0, 0};
  int AboutBoxes = 0;
  int DialogsShown = 0;
  bool CommClosingShown = false;
  bool WindowHidden = false;
  bool Closed = false;
};
