/*
 * Supplies the ground's height samples on demand, either as a field filled with one value or as
 * one read from a file. Both sources cache the array in FArray, so later GetHighField calls return
 * the same pointer, which callers borrow and which lasts until ReleaseResources frees it.
 */
#include "world/grid/HighFieldCarac.h"

#include "foundation/object/XalException.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/files/DirectoryManager.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS(THighFieldCarac)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THighFieldCaracConstant)
void THighFieldCaracConstant::BindProperties(TPropertyBinder<THighFieldCaracConstant>& b) {
    b.prop("Width", &THighFieldCaracConstant::Width);
    b.prop("Height", &THighFieldCaracConstant::Height);
    b.prop("Value", &THighFieldCaracConstant::Value);
    b.prop("HighFieldName", &THighFieldCaracConstant::HighFieldName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THighFieldCaracFromFile)
void THighFieldCaracFromFile::BindProperties(TPropertyBinder<THighFieldCaracFromFile>& b) {
    b.prop("HighFieldFileName", &THighFieldCaracFromFile::HighFieldFileName);
}

TXalArraySingle* THighFieldCaracConstant::GetHighField() {
    if (FArray) return FArray;
    constexpr int64_t kMaxSamples = int64_t(1) << 26;
    // A negative side counts as zero, as CreateSized will treat it. The product is taken in 64
    // bits so that it cannot wrap: 8192 x 8192 is exactly 2^26 and passes, while 100000 x 100000
    // is refused.
    const int64_t w = Width > 0 ? Width : 0, h = Height > 0 ? Height : 0;
    if (w * h > kMaxSamples)
        XalRaiseReadError("Champ de hauteurs constant [" + HighFieldName + "] trop grand : " + std::to_string(Width) +
                          " x " + std::to_string(Height));
    FArray = XalNew<TXalArraySingle>();
    FArray->CreateSized(Width, Value, Height);
    return FArray;
}

void THighFieldCaracConstant::ReleaseResources() {
    XalFreeAndNil(FArray);
    THighFieldCarac::ReleaseResources();
}

TXalArraySingle* THighFieldCaracFromFile::GetHighField() {
    if (FArray) return FArray;
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) XalRaiseReadError("Champ de hauteurs [" + HighFieldFileName + "] : pas de gestionnaire de fichiers");
    TXalMemoryStream* s = nullptr;
    try {
        s = dm->OpenFile(HighFieldFileName);
        // FArray is assigned only after the whole read succeeds, so a failure leaves it null.
        FArray = TXalArraySingle::CreateFromStream(*s);
    } catch (const EXalError& e) {
        // The stream goes first, because the raise below leaves the function.
        XalFree(s);
        XalRaiseReadError("Champ de hauteurs [" + HighFieldFileName + "] : " + e.what());
    }
    XalFree(s);
    return FArray;
}

void THighFieldCaracFromFile::ReleaseResources() {
    XalFreeAndNil(FArray);
    THighFieldCarac::ReleaseResources();
}
