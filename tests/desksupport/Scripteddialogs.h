// Dialogs answered by a script: every message box and file dialog is
// recorded; boxes that offer a choice take the next scripted answer, boxes
// with only OK are answered OK; file dialogs take the next scripted name
// (nullopt cancels). A box the logic closes while it is up (in WhileShown)
// takes no scripted answer: it ends with the logic's.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/Dialogs.h"

struct TShownMessage {
  std::string Text;
  std::string Caption;
  TMsgIcon Icon;
  int Buttons;
  TMsgButton DefaultButton;  // mbNone: the first of the set
  // The logic took the box back while it was up (TBoxCloser), with this
  // answer; mbNone when it was answered (or not closable).
  TMsgButton ClosedByLogic = mbNone;
};

class TScriptedDialogs : public TDialogs {
 public:
  TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                        int buttons, TMsgButton defaultButton = mbNone, TBoxCloser* closer = nullptr) override;
  bool OpenFile(const TFileDialogRequest& request, std::string& fileName) override;
  bool SaveFile(const TFileDialogRequest& request, std::string& fileName) override;
  void Beep() override { ++Beeps; }

  // Texts of the boxes shown so far.
  std::vector<std::string> Texts() const;
  bool Shown(const std::string& text) const;

  // Called while a box is up, before it is answered: what the user does
  // meanwhile (plugs a cable back in, waits).
  std::function<void(const TShownMessage&)> WhileShown;

  std::deque<TMsgButton> Answers;
  std::deque<std::optional<std::string>> OpenNames;
  std::deque<std::optional<std::string>> SaveNames;

  std::vector<TShownMessage> Messages;
  std::vector<TFileDialogRequest> OpenRequests;
  std::vector<TFileDialogRequest> SaveRequests;
  int Beeps = 0;
};
