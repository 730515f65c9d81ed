#include "qdl/QDLImports.h"

TQDLImports& QDLImports() {
    // Never destroyed: files are still opened by static destructors.
    static TQDLImports& imports = *new TQDLImports;
    return imports;
}

TImportSlots QDLImportSlots() {
    const TQDLImports& i = QDLImports();
    constexpr const char* t = "TQDLImports";
    return {{t, "TextureRessource", bool(i.TextureRessource.Load || i.TextureRessource.PreLoad)},
            {t, "UltraRapidTasks", i.UltraRapidTasks != nullptr}};
}
