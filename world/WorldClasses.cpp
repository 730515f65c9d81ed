#include "world/WorldClasses.h"

#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& WorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& WorldInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterWorldClasses() { RegisterClassArray(WorldClassList()); }
