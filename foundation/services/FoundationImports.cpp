/*
 * Keeps the one import table that the whole program shares and reports which of its slots are
 * filled. The first call makes the table with empty slots, and callers fill it through the
 * returned reference. The slot list tests the pointers afresh on each call, so it shows the table
 * as it stands then.
 */
#include "foundation/services/FoundationImports.h"

TFoundationImports& FoundationImports() {
    // Never destroyed: objects released by static destructors still ask for their names.
    static TFoundationImports& imports = *new TFoundationImports;
    return imports;
}

TImportSlots FoundationImportSlots() {
    const TFoundationImports& i = FoundationImports();
    constexpr const char* t = "TFoundationImports";
    // BytePackets is one entry, filled only when both Make and Read are set.
    return {{t, "QDLNameHook", i.QDLNameHook != nullptr},
            {t, "QDLForgetHook", i.QDLForgetHook != nullptr},
            {t, "QDLRegisterHook", i.QDLRegisterHook != nullptr},
            {t, "SaveToQDLHook", i.SaveToQDLHook != nullptr},
            {t, "DicoSaveToQDLHook", i.DicoSaveToQDLHook != nullptr},
            {t, "AssertHook", i.AssertHook != nullptr},
            {t, "AssertBreakHook", i.AssertBreakHook != nullptr},
            {t, "ProfileTurn", i.ProfileTurn != nullptr},
            {t, "StreamCipher", i.StreamCipher != nullptr},
            {t, "TranslationText", i.TranslationText != nullptr},
            {t, "HeapCensusWriter", i.HeapCensusWriter != nullptr},
            {t, "BytePackets", i.BytePackets.Make != nullptr && i.BytePackets.Read != nullptr}};
}
