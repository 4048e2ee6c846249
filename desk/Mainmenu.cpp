// The main window's menu bar.
#include "desk/Mainform.h"
#include "desk/Menuside.h"

// Rows come in bar order: a BarMenu row, then its items and separators, which name that menu in
// their Menu field, so CreateMenus can place each row as it meets it.
std::vector<TMenuRow> TFMain::MenuRows() {
  // Each item's Menu must equal its menu's Name exactly, "mITools" included. An empty shortcut
  // gives the item none. Every handler captures this, so the rows work only while this object
  // lives.
  return {
      BarMenu("MIFile", "&File"),
      // Never shown: it does nothing.
      MenuItem("MIFileOpen", "MIFile", "&Open", "Ctrl+O", nullptr, HiddenAtDesign),
      MenuSeparator("MIFile"),
      MenuItem("MIFileExit", "MIFile", "E&xit", "Ctrl+X", [this] { MIFileExitClick(); }),
      BarMenu("MIView", "&View"),
      MenuItem("MIViewSwDl", "MIView", "Software &download", "Ctrl+D", [this] { MAViewSwDlExecute(); }, Checkable),
      MenuItem("MIViewRunHistory", "MIView", "Run &history", "Ctrl+H", [this] { MIViewRunHistoryClick(); }, Checkable),
      MenuItem("MIViewDevice", "MIView", "Device &check", "Ctrl+K", [this] { MIViewDeviceClick(); }, Checkable),
      MenuSeparator("MIView"),
      MenuItem("MIViewSettings", "MIView", "&Settings", "Ctrl+S", [this] { ViewSettingsExecute(); }),
      BarMenu("mITools", "&Tools"),
      MenuItem("MITotalHexFile", "mITools", "Total He&x File", "", [this] { MITotalHexFileClick(); }, Checkable),
      BarMenu("MIHelp", "&Help"),
      MenuItem("MIHelpAbout", "MIHelp", "&About", "", [this] { MIHelpAboutClick(); }),
  };
}
