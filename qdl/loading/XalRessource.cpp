/*
 * Turns asset paths into resource objects, gathers them in lists, and loads or pre-loads them.
 * AddToList builds an object of the requested class, and the list then walks its entries to drop
 * duplicates, pre-load or load. Hooked resources look their handler up in the import table at call
 * time and otherwise read the file just to learn whether it is there; bitmaps go through the BMP
 * loader. One ownership flag on the list decides whether dropped duplicates and the final contents
 * are freed here.
 */
#include "qdl/loading/XalRessource.h"

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "qdl/QDLImports.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderBMP.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRessource)
void TXalRessource::BindProperties(TPropertyBinder<TXalRessource>& b) {
    b.prop("Path", &TXalRessource::GetPath, &TXalRessource::SetPath);
    b.prop("CanPreLod", &TXalRessource::CanPreLod);
}
XAL_IMPLEMENT_CLASS(TRessourceList)
XAL_IMPLEMENT_CLASS(TXalRessourceHooked)
XAL_IMPLEMENT_CLASS(TXalRessourceTexture)
XAL_IMPLEMENT_CLASS(TXalRessourceBitmap)

// ---- the resource ----
void TXalRessource::SetPath(const std::string& path) {
    // One backslash goes, not a run of them: "\maps\a.bmp" becomes "maps\a.bmp".
    FPath = !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

bool TXalRessource::SameResource(const TXalRessource* other) const {
    // Classes must match exactly, so a derived class with the same path counts as another
    // resource.
    return other && other->GetClassType() == GetClassType() && XalSameTextAZ(other->FPath, FPath);
}

TXalRessource* TXalRessource::AddToList(TXalClassRef cls, TRessourceList* list, const std::string& path) {
    if (path.empty() || !list) return nullptr;
    if (!cls || !cls->InheritsFrom(TXalRessource::StaticClass()))
        throw EXalError("AddToList : " + (cls ? cls->ClassName() : std::string("nil")) + " n'est pas une ressource");
    auto* r = dynamic_cast<TXalRessource*>(cls->CreateSimple());
    r->SetPath(path);
    // The flag belongs to the whole list: after one call here, ReleaseResources frees the entries
    // added by other means too.
    list->SetOwnsItems(true);
    list->Add(r);
    return r;
}

void AddResourcesFromStrings(TXalClassRef cls, TRessourceList* list, const std::vector<std::string>& names) {
    for (const std::string& n : names) TXalRessource::AddToList(cls, list, n);
}

void AddResourcesFromArray(TXalClassRef cls, TRessourceList* list, const std::string* names, int count) {
    for (int i = 0; i < count; ++i) TXalRessource::AddToList(cls, list, names[i]);
}

// ---- the list ----
TRessourceList::TRessourceList() : FSequence(NextSequenceNumber()) {}

void TRessourceList::ReleaseResources() {
    if (FOwnsItems) {
        // Every item is the list's: those a load made for it too, released once here.
        TakeOwnedItems();
        for (int i = 0; i < GetCount(); ++i) XalFree(GetItem(i));
    }
    TNewList::ReleaseResources();
}

void TRessourceList::RemoveDuplicates() {
    // Compacts in place; slots below `kept` hold the entries retained so far. With a.bmp, b.bmp,
    // A.BMP, c.bmp of one class, the third matches slot 0 and is dropped, c.bmp moves to slot 2
    // and the count becomes 3. An entry that is no resource skips the comparison and stays.
    int kept = 0;
    for (int i = 0; i < GetCount(); ++i) {
        TSuperXalObject* item = GetItem(i);
        auto* r = dynamic_cast<TXalRessource*>(item);
        bool seen = false;
        for (int j = 0; r && j < kept && !seen; ++j) seen = r->SameResource(dynamic_cast<TXalRessource*>(GetItem(j)));
        if (seen) {
            if (FOwnsItems) XalFree(item);
            continue;
        }
        SetItem(kept++, item);
    }
    SetCount(kept);
}

void TRessourceList::PreLoadAll() {
    for (int i = 0; i < GetCount(); ++i)
        if (TXalRessource* r = Ressource(i)) r->PreLoad();
}

void TRessourceList::LoadAll() {
    for (int i = 0; i < GetCount(); ++i) {
        if (TXalRessource* r = Ressource(i)) r->Load();
        if (TXalGC_SuperXalObject* gc = XalGC_SuperXalObjectInstance()) gc->FreeAllSlots();
        if (TXalGC* gc = XalGCInstance()) gc->FreeAllSlots();
    }
}

// ---- handlers of later subsystems ----
const TRessourceHandlers* FindRessourceHandlers(const std::string& kind) {
    const TRessourceHandlers& texture = QDLImports().TextureRessource;
    // One filled pointer is enough to return the pair, so callers still test the pointer they mean
    // to call.
    if (kind == "Texture" && (texture.Load || texture.PreLoad)) return &texture;
    return nullptr;
}

void TXalRessourceHooked::ReadFile() {
    TSuperDataFatComponent* source = nullptr;
    TNewMultiDat* sources = TNewMultiDat::Global();
    TXalMemoryStream* bytes = sources->FileExists(GetPath()) ? sources->OpenFileFrom(GetPath(), source) : nullptr;
    FFound = bytes != nullptr;
    FSize = bytes ? bytes->GetSize() : 0;
    if (!bytes) SendDebugMessage("Ressource introuvable : " + GetPath());
    // The read is a probe: the outcome and the size stay, the bytes do not.
    XalFree(bytes);
}

void TXalRessourceHooked::Load() {
    const TRessourceHandlers* h = FindRessourceHandlers(HandlerKind());
    if (h && h->Load) h->Load(*this);
    else ReadFile();
}

void TXalRessourceHooked::PreLoad() {
    const TRessourceHandlers* h = FindRessourceHandlers(HandlerKind());
    // Falls back from PreLoad to a full Load, and to the plain file read when neither is filled.
    if (h && h->PreLoad) h->PreLoad(*this);
    else if (h && h->Load) h->Load(*this);
    else ReadFile();
}

// ---- bitmaps ----
void TXalRessourceBitmap::ReleaseResources() {
    XalFreeAndNil(FBitmap);
    TXalRessource::ReleaseResources();
}

void TXalRessourceBitmap::Load() {
    // The new bitmap is loaded before the old one is freed, so an exception from the loader leaves
    // the old one in place.
    TXalFastBitmap* bitmap = TXalFileLoaderBMP::Global()->LoadBitmap(GetPath());
    XalFree(FBitmap);
    FBitmap = bitmap;
}

void TXalRessourceBitmap::PreLoad() {
    TXalFileLoaderBMP* kind = TXalFileLoaderBMP::Global();
    if (kind->IsUpToDate(GetPath())) return;
    // Loaded for its effect on the cache; the bitmap itself is not wanted here.
    XalFree(kind->LoadBitmap(GetPath()));
}
