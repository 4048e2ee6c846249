// What the Win32 widget tests do as a user would: click a button, pick a
// combo box entry, choose a menu item; and what they read back: a
// control's text, items, visible and enabled state. Controls are found by
// their form names (win/Controls.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The control named name anywhere below parent; the test fails (throws)
// when there is none.
HWND Control(HWND parent, const std::string& name);

std::string TextOf(HWND window);
// The control's own visible flag (not whether its parent is shown).
bool IsShown(HWND window);
bool IsEnabledWindow(HWND window);
std::vector<std::string> ComboItems(HWND combo);
int ComboIndex(HWND combo);
// The control's place in its parent's client area, in device pixels.
RECT BoundsInParent(HWND control);

// A click as the user makes it (BM_CLICK: press and release).
void Click(HWND button);
// The user picks entry index of a drop-down list: selected, then the
// change reported to the parent as the system reports it.
void Pick(HWND combo, int index);
// A menu item or accelerator command of window.
void ChooseCommand(HWND window, int commandId);

// A plain top-level window for controls under test: it hands WM_COMMAND to
// the controls given (win/Controls.h).
class TControls;
HWND MakeTestWindow(TControls** controls, int width = 640, int height = 480);

// Runs action on the window of that class and title once it exists, from
// the message loop that is running then (a message box's, a dialog's);
// the wait ends after about timeoutMs with action not run.
class THostLoop;
void WhenWindowAppears(THostLoop& loop, const char* windowClass, const char* title, std::function<void(HWND)> action,
                       int timeoutMs = 10000);
