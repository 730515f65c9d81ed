#pragma once
// Runs a program's root module so that nothing escapes: an EQuitGame from the run phase takes
// the orderly quit, any other exception shows the critical failure and quits in order after
// a failure, and the process's end (platform::Halt) becomes the status returned to main.

#include <functional>

class TXalCluster_Application;

// Builds the root with `makeRoot` (its failures are handled the same way), runs it and
// returns the exit status.
int RunProgramInOrder(const std::function<TXalCluster_Application*()>& makeRoot);
