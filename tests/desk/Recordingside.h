// Widget sides that draw nothing: each records every control's state as the
// desktop logic last set it, so that the logic's rules can be checked without
// a toolkit, in milliseconds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/Mainside.h"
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
  TBarState Bar;
};

class TRecordingSide : public TWidgetSide {
 public:
  TControlState& operator[](const std::string& control) { return Controls[control]; }
  std::string Cell(const std::string& control, int col, int row);
  // Text widths of a fixed font: 6 pixels a character.
  static constexpr int CharWidth = 6;

  void SetText(const std::string& control, const std::string& text) override { Controls[control].Text = text; }
  void SetHint(const std::string& control, const std::string& text) override { Controls[control].Hint = text; }
  void SetVisible(const std::string& control, bool visible) override { Controls[control].Visible = visible; }
  void SetEnabled(const std::string& control, bool enabled) override { Controls[control].Enabled = enabled; }
  void SetChecked(const std::string& control, bool checked) override { Controls[control].Checked = checked; }
  void SetItems(const std::string& control, const std::vector<std::string>& items) override;
  void SetItemIndex(const std::string& control, int index) override;
  void SetItemHints(const std::string& control, const std::vector<std::string>& hints) override {
    Controls[control].ItemHints = hints;
  }
  void MoveToLeftOf(const std::string& control, const std::string& other) override { Controls[control].LeftOf = other; }
  int TextWidth(const std::string&, const std::string& text) override { return CharWidth * static_cast<int>(text.size()); }
  void MemoClear(const std::string& control) override { Controls[control].Memo.clear(); }
  void MemoAppend(const std::string& control, const std::vector<std::string>& lines) override;
  void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) override {
    Controls[control].Memo = *lines;
  }
  void GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) override;
  void GridSetRowCount(const std::string& control, int rows) override;
  void GridSetColWidth(const std::string& control, int col, int width) override {
    Controls[control].Widths[col] = width;
  }
  void GridSetCell(const std::string& control, int col, int row, const std::string& text) override;
  void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                       int32_t length) override;
  void ShowBar(const std::string& control, const TBarState& bar) override { Controls[control].Bar = bar; }

  std::map<std::string, TControlState> Controls;
  bool Shown = false;  // placed in the client area
};

class TRecordingMainSide : public TMainSide {
 public:
  TWidgetSide& Controls() override { return Menus; }
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrStart& view) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrSerSwDl& view) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(TFrToolTotalHex& view) override;
  void ShowView(TWidgetSide& view) override;
  void HideView(TWidgetSide& view) override;
  void PlaceWindow(int width, int height) override { Placed = {width, height}; }
  void RunSettingsDialog(TDlgConfig& dialog) override;
  void ShowAboutBox() override { ++AboutBoxes; }
  void ShowCommClosing() override { CommClosingShown = true; }
  void HideCommClosing() override { CommClosingShown = false; }
  // Asks the logic, as a window's close does; Closed once it agreed.
  void CloseWindow() override;
  void HideWindow() override { WindowHidden = true; }

  // The menus, their items and the timer.
  TRecordingSide Menus;
  // The widget side of the view shown in the client area.
  TRecordingSide* View = nullptr;
  // Runs while the settings dialog is up, after its FormCreate: what the
  // user does there (the default cancels).
  std::function<void(TDlgConfig&, TRecordingSide&)> Settings;
  TFMain* Form = nullptr;
  std::pair<int, int> Placed{0, 0};
  int AboutBoxes = 0;
  int SettingsShown = 0;
  bool CommClosingShown = false;
  bool WindowHidden = false;
  bool Closed = false;
};
