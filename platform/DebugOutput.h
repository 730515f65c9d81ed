#pragma once
// Developer messages: written to a log sink (stderr, or a file) while they are switched on.
// No viewer program is ever started from here, and no path read from the user's settings
// is ever executed: the sink is a file we append to, nothing more.

#include <string>
#include <string_view>

namespace platform {

void SetDebugOutputOn(bool on);
bool DebugOutputOn();

// Empty: stderr. Otherwise every message is appended to that file.
void SetDebugOutputFile(const std::string& path);
const std::string& DebugOutputFile();

// Writes "[kind] text" to the sink when debug output is on.
void DebugOutput(std::string_view kind, std::string_view text);

// Tests observe messages through this hook; it replaces the sink while set.
using TDebugSink = void (*)(std::string_view kind, std::string_view text, void* ctx);
void SetDebugSink(TDebugSink sink, void* ctx);

}  // namespace platform
