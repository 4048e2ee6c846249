/*
 * A read-only table widget over a model whose body is in one of three modes: stored strings, a hex
 * dump read through a byte callback, or cells produced on demand by ShowRows' callback. Grid row 0
 * is the header, and Rows counts it, so the view sees Rows - 1 body rows. Writing a body cell or
 * clearing a column first turns a dump or callback body into stored blank cells. The widget keeps
 * its own column widths and puts them back after every model reset.
 */
#include "qt/Stringgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <cstdio>

#include "qt/Ansitext.h"

// The grid's cells: row 0 is the header row (shown by the horizontal
// header), rows 1.. the body (the table rows 0..).
class TGridData : public QAbstractTableModel {
 public:
  // ByteAt is asked for the addresses Base to Base + Length - 1, at 16 bytes per body row.
  struct Dump {
    TByteSource ByteAt;
    int32_t Base = 0;
    int32_t Length = 0;
  };

  int RowCount() const { return Rows; }
  int ColCount() const { return static_cast<int>(Header.size()); }

  std::string Cell(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return {};
    if (row == 0) return Header[col];
    // Callback rows are checked before a dump, but only one of them is ever set, since each show
    // clears the other.
    if (RowCell) return RowCell(col, row);
    if (IsDump) return DumpCell(col, row);
    return Body[row - 1][col];
  }

  void SetCell(int col, int row, const std::string& text) {
    // Cells out of range are ignored here, just as Cell returns an empty string for them.
    if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return;
    if (row == 0) {
      Header[col] = text;
      emit headerDataChanged(Qt::Horizontal, col, col);
      return;
    }
    MakeStored();
    Body[row - 1][col] = text;
    // Grid row r is model row r - 1, because the header row has no model row.
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }

  void SetRowCount(int rows) {
    if (rows < 1) rows = 1;
    if (IsDump || RowCell) {
      // The dump's rows turn into blank cells anyway: make only the rows
      // that stay, not the 45 000 of a full image first.
      beginResetModel();
      IsDump = false;
      Source = Dump{};
      RowCell = nullptr;
      Rows = rows;
      Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
      endResetModel();
      return;
    }
    if (rows > Rows) {
      // Growing from 5 to 8 rows inserts model rows 4 to 6, which are grid rows 5 to 7.
      beginInsertRows({}, Rows - 1, rows - 2);
      Body.resize(rows - 1, std::vector<std::string>(Header.size()));
      Rows = rows;
      endInsertRows();
    } else if (rows < Rows) {
      // Shrinking from 8 to 5 rows removes model rows 4 to 6.
      beginRemoveRows({}, rows - 1, Rows - 2);
      Body.resize(rows - 1);
      Rows = rows;
      endRemoveRows();
    }
  }

  void SetColCount(int cols) {
    // There is always at least one column, and an unchanged count skips the reset.
    if (cols < 1) cols = 1;
    if (cols == ColCount()) return;
    beginResetModel();
    Header.resize(cols);
    for (auto& row : Body) row.resize(cols);
    endResetModel();
  }

  void ClearColumn(int col) {
    if (col < 0 || col >= ColCount() || Rows < 2) return;
    MakeStored();
    for (auto& row : Body) row[col].clear();
    emit dataChanged(index(0, col), index(Rows - 2, col), {Qt::DisplayRole});
  }

  void ShowRows(int rows, TRowCells cell) {
    beginResetModel();
    IsDump = false;
    Source = Dump{};
    Body.clear();
    Rows = rows < 1 ? 1 : rows;
    RowCell = std::move(cell);
    endResetModel();
  }

  void ShowDump(Dump dump) {
    beginResetModel();
    RowCell = nullptr;
    IsDump = true;
    Source = std::move(dump);
    Body.clear();
    // One row per 16 bytes, plus the header and one more row. For example, 32 bytes give 4 rows:
    // grid rows 1 and 2 hold the data and row 3 stays blank. A negative length gives 2 rows.
    Rows = (Source.Length > 0 ? Source.Length : 0) / 16 + 2;
    if (Source.Length < 0) Rows = 2;
    endResetModel();
  }

  bool ShowsDump() const { return IsDump; }

  // The view sees body rows only; the header row reaches it through headerData.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows - 1; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : ColCount(); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return AnsiToQString(Cell(index.column(), index.row() + 1));
    // The first column is a fixed header column.
    if (role == Qt::BackgroundRole && index.column() == 0)
      return QApplication::palette().brush(QPalette::Button);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return AnsiToQString(Cell(section, 0));
    return {};
  }

 private:
  std::string DumpCell(int col, int row) const {
    // Grid row r starts at byte offset (r - 1) * 16, kept as int64.
    const int64_t first = int64_t{row - 1} * 16;
    char text[16];
    // Column 0 shows the row's address as 8 hex digits, columns 1 to 16 show the bytes in
    // lower-case hex, and any further column stays empty.
    if (col == 0) {
      if (first >= Source.Length) return {};
      std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(Source.Base + first));
      return text;
    }
    if (col > 16) return {};
    const int64_t k = first + col - 1;
    if (k >= Source.Length) return {};
    const int32_t v = Source.ByteAt(static_cast<int32_t>(Source.Base + k));
    // A negative value from the byte source shows as xx.
    if (v < 0) return "xx";
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(v & 0xFF));
    return text;
  }

  // Edits of the body replace a dump (or rows on demand) by stored blank
  // cells.
  void MakeStored() {
    // A stored body needs no change.
    if (!IsDump && !RowCell) return;
    beginResetModel();
    IsDump = false;
    Source = Dump{};
    RowCell = nullptr;
    Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
    endResetModel();
  }

  // Starts as a 5 by 5 grid: 5 header cells and 4 body rows of 5 cells.
  std::vector<std::string> Header = std::vector<std::string>(5);
  std::vector<std::vector<std::string>> Body = std::vector<std::vector<std::string>>(4, std::vector<std::string>(5));
  int Rows = 5;  // the toolkit's default grid: 5 by 5
  bool IsDump = false;
  Dump Source;
  TRowCells RowCell;  // a body of ShowRows
};

TStringGrid::TStringGrid(QWidget* parent) : QTableView(parent), Data(new TGridData) {
  Data->setParent(this);
  setModel(Data);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setCornerButtonEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Fixed row heights keep a dump of tens of thousands of rows cheap.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
  horizontalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Dumps, ShowRows, column changes and row counts set over a dump all reset the model, and this
  // hook puts the kept widths back.
  connect(Data, &QAbstractItemModel::modelReset, this, [this] { ApplyColumnWidths(); });
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::RowCount() const { return Data->RowCount(); }
int TStringGrid::ColCount() const { return Data->ColCount(); }
void TStringGrid::SetRowCount(int rows) { Data->SetRowCount(rows); }

void TStringGrid::SetColCount(int cols) {
  Data->SetColCount(cols);
  ApplyColumnWidths();
}

std::string TStringGrid::Cell(int col, int row) const { return Data->Cell(col, row); }
void TStringGrid::SetCell(int col, int row, const std::string& text) { Data->SetCell(col, row, text); }
void TStringGrid::ClearColumn(int col) { Data->ClearColumn(col); }

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0) return;
  // Widths is padded with default widths, so setting column 3 first also records columns 0 to 2,
  // and ColWidth answers for every column.
  if (static_cast<int>(Widths.size()) <= col) Widths.resize(col + 1, DefaultColWidth);
  Widths[col] = width;
  setColumnWidth(col, width);
}

int TStringGrid::ColWidth(int col) const {
  return col >= 0 && col < static_cast<int>(Widths.size()) ? Widths[col] : DefaultColWidth;
}

// A model reset gives every column the default width; the grid keeps its own.
void TStringGrid::ApplyColumnWidths() {
  for (int c = 0; c < ColCount(); ++c) setColumnWidth(c, ColWidth(c));
}

void TStringGrid::ShowHexDump(TByteSource byteAt, int32_t base, int32_t length) {
  Data->ShowDump({std::move(byteAt), base, length});
}

bool TStringGrid::ShowsHexDump() const { return Data->ShowsDump(); }

void TStringGrid::ShowRows(int rowCount, TRowCells cell) { Data->ShowRows(rowCount, std::move(cell)); }
