#pragma once
// The developer keys that drive the data's benchmark "DefaultConst/Benchmark" through its four
// events: Ctrl + Shift + N starts it, T adds a frame comment, O stops it, S saves its result.

// Binds them in the key table when their slots are free.
void BindBenchmarkKeys();
