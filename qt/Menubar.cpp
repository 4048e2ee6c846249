/*
 * Builds the Qt menu bar from its rows and files each menu and action under its row name, so the
 * setters can reach them later by name. Build must run first, and the lookups throw
 * std::invalid_argument for a name that no row registered.
 */
#include "qt/Menubar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>

#include "qt/Ansitext.h"

void TQtMenuBar::Build(QMenuBar& bar, const std::vector<TMenuRow>& rows) {
  for (const TMenuRow& row : rows) {
    const QString name = QString::fromStdString(row.Name);
    // A row with no parent menu is a top-level menu. A child row must come after its parent, since
    // Menu throws for a parent that is not yet built.
    if (row.Menu.empty()) {
      QMenu* menu = bar.addMenu(AnsiToQString(row.Caption));
      menu->setObjectName(name);
      Menus[row.Name] = menu;
      continue;
    }
    QMenu* menu = Menu(row.Menu);
    // An unnamed child row is a separator and is not registered.
    if (row.Name.empty()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(AnsiToQString(row.Caption));
    action->setObjectName(name);
    if (!row.Shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(row.Shortcut)));
    if (row.Has(Checkable)) action->setCheckable(true);
    if (row.Has(HiddenAtDesign)) action->setVisible(false);
    if (row.Click) QObject::connect(action, &QAction::triggered, action, [click = row.Click] { click(); });
    Actions[row.Name] = action;
  }
}

QMenu* TQtMenuBar::Menu(const std::string& name) const {
  const auto found = Menus.find(name);
  if (found == Menus.end()) throw std::invalid_argument("The menu bar has no menu \"" + name + "\"");
  return found->second;
}

QAction* TQtMenuBar::Action(const std::string& name) const {
  const auto found = Actions.find(name);
  if (found == Actions.end()) throw std::invalid_argument("The menu bar has no item \"" + name + "\"");
  return found->second;
}

QAction* TQtMenuBar::Item(const std::string& name) const {
  const auto menu = Menus.find(name);
  // When a menu and an action share a name, the menu wins.
  return menu != Menus.end() ? menu->second->menuAction() : Action(name);
}

void TQtMenuBar::SetVisible(const std::string& item, bool visible) { Item(item)->setVisible(visible); }

void TQtMenuBar::SetEnabled(const std::string& item, bool enabled) { Item(item)->setEnabled(enabled); }

void TQtMenuBar::SetChecked(const std::string& item, bool checked) { Item(item)->setChecked(checked); }
