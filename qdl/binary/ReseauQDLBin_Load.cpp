/*
 * Resolves the class and property numbers found in received data through the registry helper and
 * throws EQDLBinError when one leads to nothing, so a missing helper ends like an unknown number.
 * One shared reader sits in gNetReader: the first to register fills it and its destructor clears
 * it.
 */
#include "qdl/binary/ReseauQDLBin_Load.h"

XAL_IMPLEMENT_CLASS(TReseauQDLBin_Load)
XAL_MARK_INTERNAL(TReseauQDLBin_Load)

namespace {
TReseauQDLBin_Load* gNetReader = nullptr;
bool AllowNone(TXalClassRef) { return false; }
}  // namespace

TReseauQDLBin_Load::~TReseauQDLBin_Load() {
    if (gNetReader == this) gNetReader = nullptr;
}

void TReseauQDLBin_Load::RegisterVarGlobal() {
    if (!gNetReader) gNetReader = this;
}

TReseauQDLBin_Load* TReseauQDLBin_Load::Global() {
    // The new object is not stored here: it must reach gNetReader through RegisterVarGlobal.
    if (!gNetReader) XalNew<TReseauQDLBin_Load>();
    return gNetReader;
}

void TReseauQDLBin_Load::PrepareContext(TContext& x) {
    x.RegisterNames = false;
    // A check is set in either case, so a missing list refuses every class.
    x.AllowClass = FAllow ? FAllow : &AllowNone;
}

TXalClassRef TReseauQDLBin_Load::ClassOfIndex(TContext&, int index) {
    TQDLBinHelper* h = QDLBinHelper();
    TXalClassRef cls = h ? h->GetClass(index) : nullptr;
    if (!cls) throw EQDLBinError("network data names the unknown class number " + std::to_string(index), false);
    return cls;
}

const TQDLBinPropertyInfo* TReseauQDLBin_Load::PropertyOfIndex(TContext&, int index) {
    TQDLBinHelper* h = QDLBinHelper();
    const TQDLBinPropertyInfo* p = h ? h->GetPropertyInfo(index) : nullptr;
    if (!p) throw EQDLBinError("network data names the unknown property number " + std::to_string(index), false);
    return p;
}
