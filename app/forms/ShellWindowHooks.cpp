/*
 * Builds the shared hooks on first call, whatever the start-up order.
 */
#include "app/forms/ShellWindowHooks.h"

TShellWindowHooks& ShellWindowHooks() {
    static TShellWindowHooks hooks;
    return hooks;
}
