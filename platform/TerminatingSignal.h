#pragma once

namespace platform {

// A SIGINT or SIGTERM caught since the last look becomes the application's termination, as the
// message pump would make it; true when the application is terminated. For the places where
// the program goes on without pumping messages (a map's unload and load between two matches).
bool TakeTerminatingSignal();

}  // namespace platform
