// Program start: the application object (shared start-up), the main window
// (whose creation starts the first worker thread), the closing dialog, then
// the start flag that lets the worker step, and the message loop.
#include <QMessageBox>
#include <exception>

#include "desk/Mainform.h"
#include "qt/Commclos.h"
#include "qt/Mainformvcl.h"
#include "qt/Startup.h"
#include "comm/Commthrd.h"

int main(int argc, char** argv) {
  std::unique_ptr<TApplication> app = StartApplication(argc, argv);
  try {
    TFMainVCL mainWindow;
    TCommClosing commClosing;
    mainWindow.SetCommClosing(&commClosing);
    QObject::connect(&mainWindow, &TFMainVCL::Closed, app.get(), &QCoreApplication::quit, Qt::QueuedConnection);
    ApplicationStarted = true;
    mainWindow.show();
    return app->exec();
  } catch (const TStartRefused&) {
    // A second window in this folder, and the user said No.
    return 0;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, TFMain::ApplicationTitle, e.what());
    return 1;
  }
}
