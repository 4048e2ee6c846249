// Files dropped from the file manager on the Qt download view: the frame
// takes a drag that carries a local file, none of its controls takes drops
// itself (so a drop over any of them comes to the frame), and the drop
// reaches the view's logic, which loads the file as Open does.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "desk/Framerunhistory.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "desk/Frametooltotalhex.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"

namespace {

bool DragEntered(QWidget* view, const QMimeData& data) {
  QDragEnterEvent enter(QPoint(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(view, &enter);
  return enter.isAccepted();
}

void Dropped(QWidget* view, const QMimeData& data) {
  QDropEvent drop(QPointF(500, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
}

}  // namespace

TEST_F(GuiTest, AFileDroppedOnTheDownloadViewLoadsAsOpenWould) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  EXPECT_TRUE(w.acceptDrops());
  for (QWidget* control : w.findChildren<QWidget*>())
    EXPECT_FALSE(control->acceptDrops()) << control->objectName().toStdString() << " would keep a drop from the view";

  QMimeData text;
  text.setText("not a file");
  EXPECT_FALSE(DragEntered(&w, text));

  WriteFile("fw.hex", HexText(0x08000000, Counting(40)));
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("fw.hex")))});
  EXPECT_TRUE(DragEntered(&w, file));
  Dropped(&w, file);
  // Loaded once the drop has ended.
  ASSERT_TRUE(RunUntil([&] { return !w.Edit("eFileName")->text().isEmpty(); }));
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path("fw.hex"));
  EXPECT_EQ(w.Memo("mHexFile")->Count(), 5);
  EXPECT_EQ(w.Edit("eLength")->text(), "40");
  EXPECT_EQ(w.Combo("cbRecent")->count(), 1);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(GuiTest, OnlyTheDownloadViewTakesDrops) {
  StartMain("[CONFIG]\r\nCONNECTION=None\r\nTOOLMENU=1\r\n");
  EXPECT_FALSE(Widgets(StartView()).acceptDrops());
  Main->Menus().Action("MITotalHexFile")->trigger();
  EXPECT_FALSE(Widgets(ToolView()).acceptDrops());
}
