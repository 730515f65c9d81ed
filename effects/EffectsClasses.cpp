#include "effects/EffectsClasses.h"

#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& EffectsClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& EffectsInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterEffectsClasses() { RegisterClassArray(EffectsClassList()); }
