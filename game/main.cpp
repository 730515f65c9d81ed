// vargants: the game's entry point. It grows into the game with every subsystem.
#include <cstdio>

#include "foundation/SuperXalObject.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    TSuperXalObject* root = TSuperXalObject::StaticClass()->Create();
    std::printf("Vargants Arena: root object class %s ready\n", root->ClassName().c_str());
    XalFree(root);
    return 0;
}
