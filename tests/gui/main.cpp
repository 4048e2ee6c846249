// Widget tests: the application object through the program's own start-up
// (offscreen platform unless one is set), and the start flag that lets the
// worker threads step, as program start sets it. The main window runs on
// Qt's loop: RunUntil and RunFor serve it on every pass.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "comm/Commthrd.h"
#include "qt/Startup.h"
#include "tests/support/Eventloop.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<TApplication> app = StartApplication(argc, argv);
  ApplicationStarted = true;
  const TExtraPump qtEvents([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
