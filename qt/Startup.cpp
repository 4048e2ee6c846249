#include "qt/Startup.h"

#include <QFont>
#include <QIcon>
#include <exception>

#include "desk/Dialogs.h"
#include "desk/Mainform.h"
#include "qt/Qtdialogs.h"

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Dialogs().MessageBox(e.what(), TFMain::ApplicationTitle, TMsgIcon::Error, mbOK);
  }
  return false;
}

std::unique_ptr<TApplication> StartApplication(int& argc, char** argv) {
  auto app = std::make_unique<TApplication>(argc, argv);
  SetHostDialogs(&QtDialogs());
  TApplication::setApplicationName("QMScaleService");
  // No display name: the toolkit would append it to every title a window
  // manager shows ("Configuration — ..."), and the captions must read exactly
  // as designed. The application title appears in the error display instead.
  // The program ends when the main window accepts a close, not when the last
  // window disappears (the main window hides while the closing dialog shows).
  TApplication::setQuitOnLastWindowClosed(false);
  // Every window and message box shows it (a window inherits the
  // application's icon unless it has one of its own).
  QIcon icon;
  icon.addFile(":/icons/qmscaleservice-48.png");
  icon.addFile(":/icons/qmscaleservice-256.png");
  TApplication::setWindowIcon(icon);
  // The forms are laid out in pixels for a narrow 11-pixel font.
  QFont font = TApplication::font();
  font.setPixelSize(11);
  font.setStretch(QFont::SemiCondensed);
  TApplication::setFont(font);
  return app;
}
