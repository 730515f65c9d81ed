#pragma once
// The end of the program when its display goes away (the X server stopped or its connection
// broke). Xlib's own handler prints and calls exit(): the destructors it runs reach SDL, which
// then waits for ever on the dead connection, so the game kept running, deaf to SIGTERM. Without
// its display nothing can be shown or asked, hence an immediate end with its reason on stderr.

namespace platform {

// The status of a game that lost its display.
inline constexpr int kDisplayLostStatus = 1;

// Puts our handler in place of Xlib's once SDL's video has brought Xlib in; nothing when it
// has not (no display, another video driver). Safe to call again.
void WatchDisplayConnection();

}  // namespace platform
