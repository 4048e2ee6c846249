// The standard display of an exception that escaped an event handler: its
// message in a box captioned with the application's title, with the error
// icon and OK; then the program carries on, as the toolkit's own handler
// would. Every window procedure of the app runs its handlers through
// Guarded, so no exception unwinds through the system's frames.
#pragma once

#include <exception>
#include <utility>

void ShowException(const std::exception& error);

template <typename Handler>
void Guarded(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}
