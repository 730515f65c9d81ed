// vargants: the game's entry point. It grows into the game with every subsystem.
#include <cstdio>

#include "foundation/CFFlags.h"
#include "foundation/SuperXalObject.h"
#include "platform/SystemInfo.h"

int main(int argc, char** argv) {
    platform::SetProcessArguments(argc, argv);
    ReadCommandLineIntoFlags();
    SendResolvedOptionsToDebug();
    TSuperXalObject* root = TSuperXalObject::StaticClass()->Create();
    std::printf("Vargants Arena: root object class %s ready\n", root->ClassName().c_str());
    XalFree(root);
    return 0;
}
