#pragma once
// Restarting the collection of the task controller's debug statistics: the developer keys
// "A: Profiler Start" and "X: Profiler Start Depassement Seuil" set the profiler's mode, then
// empty the statistics lists of the controller and of every task layer.

#include <cstdint>

// Raises the controller's statistics-reset flag; the controller's list and each layer's is
// created empty when missing, else emptied with its items freed. Nothing without a controller.
void ResetDebugStatLists();

// The profiler modes of the two keys.
inline constexpr int32_t kDebugStatModeNormal = 0;      // Ctrl+A
inline constexpr int32_t kDebugStatModeThreshold = 1;   // Ctrl+X
// Sets the mode, then resets the lists.
void StartDebugStatistics(int32_t mode);
