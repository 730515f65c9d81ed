#include "platform/DisplayLoss.h"

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

// Xlib calls it with the connection's display and never expects it back. Only write and
// _exit: the state of everything above (Xlib's own lock included) is unknown here.
int OnDisplayConnectionLost(void*) {
    static constexpr char kText[] = "Vargants Arena: the connection to the display was lost; the game ends.\n";
    const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    (void)written;
    ::_exit(kDisplayLostStatus);
}

}  // namespace

void WatchDisplayConnection() {
    // SDL loads Xlib itself; NOLOAD finds it only when it is in, and takes no new dependency.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using THandler = int (*)(void*);
    using TSetHandler = THandler (*)(THandler);
    if (auto set = reinterpret_cast<TSetHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(&OnDisplayConnectionLost);
    // The library stays: SDL holds it.
    ::dlclose(x11);
}

}  // namespace platform
