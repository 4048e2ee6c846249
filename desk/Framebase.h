// The logic side of a view: what the main window, the controller and the
// channels talk to. Each view draws through a widget side that the main
// window's widget side makes for it in its client area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Publisher.h"
#include "desk/Widgetside.h"

class TFrBase {
 public:
  TFrBase() = default;
  TFrBase(const TFrBase&) = delete;
  TFrBase& operator=(const TFrBase&) = delete;

  // In slot order.
  virtual void Update() {}
  virtual void StateChanged() {}
  virtual int32_t GetConnection() { return Connection; }
  virtual void SetConnection(int32_t connection) { Connection = connection; }
  // Does not cancel subscriptions: a view that subscribed cancels them in its
  // own destructor, before its widget side goes.
  virtual ~TFrBase() = default;

  // The channel went into or out of a transfer (the main window watches for
  // it; channels flag only some of their state changes).
  virtual void TransferChanged() {}
  // The figures of the run in progress moved without a new status (its
  // waits count on).
  virtual void ProgressChanged() {}
  // A run has ended: its line is in the log and its record written.
  virtual void RunEnded() {}
  // The restart the main window asked for threw (THost::RestartFailed):
  // its error is shown and logged, and no channel runs.
  virtual void RestartFailed(const std::string& error) { (void)error; }

  // The widget side, for the main window to place, show and hide.
  TWidgetSide& Side() const { return *VCL; }

 protected:
  int32_t Connection = 0;
  TSubscriptionList Subscriptions;
  // Made by the view's constructor (TMainSide::CreateViewSide), destroyed
  // with the view.
  std::unique_ptr<TWidgetSide> VCL;
};
