// The fuzz targets over the data language fill its slots of the foundation's import table as
// the program does, once, before the first input.
#include <cstdint>

#include "game/startup/DataLanguageImports.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InstallDataLanguageImports();
    return 0;
}
