// The main window's menu bar on Qt, built from its rows (TFMain::MenuRows):
// menus and actions named by their form names, with their shortcuts, each
// action triggering its row's handler. The logic sets them through
// TMenuSide; a name the rows do not have is an error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "desk/Menuside.h"

class QAction;
class QMenu;
class QMenuBar;

class TQtMenuBar : public TMenuSide {
 public:
  void Build(QMenuBar& bar, const std::vector<TMenuRow>& rows);

  // A menu of the bar, an item of a menu (tests, the screenshots).
  QMenu* Menu(const std::string& name) const;
  QAction* Action(const std::string& name) const;

  void SetVisible(const std::string& item, bool visible) override;
  void SetEnabled(const std::string& item, bool enabled) override;
  void SetChecked(const std::string& item, bool checked) override;

 private:
  // A menu's own action (its place in the bar) or an item's.
  QAction* Item(const std::string& name) const;

  std::map<std::string, QMenu*> Menus;
  std::map<std::string, QAction*> Actions;
};
