/*
 * Keeps named blocks of bytes plain in memory and converts them to and from a packed form with an
 * eight-byte header. The store owns one collection, the collection owns its items and each item
 * owns its stream, so releasing the store frees the whole tree. Items point back to their
 * collection, which lets a rename look for duplicates. An item's stream has a single position, so
 * the methods that use it rewind it first or leave it at the start.
 */
#include "qdl/binary/RessourceStore.h"

#include <cstring>

#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/parsing/SSLexTable.h"
#include "foundation/text/TextCase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPackedItem)
void TPackedItem::BindProperties(TPropertyBinder<TPackedItem>& b) {
    b.prop("FullFileName", &TPackedItem::GetFullFileName, &TPackedItem::SetFullFileName);
    b.prop("Size", &TPackedItem::GetSize, &TPackedItem::SetSize);
    b.prop("Name", &TPackedItem::GetName, &TPackedItem::SetName);
}
XAL_IMPLEMENT_CLASS(TPackedRessources)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRessourceStore)
void TRessourceStore::BindProperties(TPropertyBinder<TRessourceStore>& b) {
    b.prop("Items", &TRessourceStore::FItems).owned();
    b.prop("Size", &TRessourceStore::GetSize, &TRessourceStore::SetSize);
}

namespace {
// Packed data can never grow a table item past this: refuse it before allocating.
constexpr uint32_t kMaxPlainSize = 64u << 20;

// Appends the lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

bool SameTextAscii(const std::string& a, const std::string& b) { return XalSameTextAZ(a, b); }

// ---------------------------------------------------------------------------------------

void TPackedItem::SetName(const std::string& name) {
    // An item that no collection holds has nothing to clash with and takes any name.
    if (FCollection)
        for (size_t i = 0; i < FCollection->Count(); ++i) {
            const TPackedItem* other = FCollection->Items(i);
            // The item itself is skipped, so changing "logo" to "LOGO" on the same item passes.
            // The throw comes before the assignment, so a refused item keeps its old name.
            if (other != this && SameTextAscii(other->FName, name))
                throw ERessourceStoreError("Le nom \"" + name + "\" existe déjà !");
        }
    FName = name;
}

TPackedItem::TPackedItem() { FData = new TXalMemoryStream(); }

void TPackedItem::ReleaseResources() {
    XalFree(FData);
    FData = nullptr;
    TSuperXalObject::ReleaseResources();
}

int32_t TPackedItem::GetSize() const { return FData ? int32_t(FData->GetSize()) : 0; }

TXalMemoryStream* TPackedItem::GetStream() const {
    // Callers share this one stream and its position: a second call rewinds it under whoever is
    // still reading.
    FData->SetPosition(0);
    return FData;
}

void TPackedItem::SetData(const void* data, size_t size) {
    // Emptying first drops the tail of longer old data: 4 bytes written over 10 leave a size of 4.
    FData->SetSize(0);
    FData->Write(data, size);
    FData->SetPosition(0);
}

void TPackedItem::Assign(const TPackedItem* source) {
    if (!source || source == this) return;
    // The name goes first because it can be refused, and then the data is still untouched. Copying
    // between two items of one collection is refused this way, since the source already holds the
    // name.
    SetName(source->FName);
    SetData(source->FData->Memory(), size_t(source->FData->GetSize()));
}

// An item without data shows its class name even when it has a name of its own.
std::string TPackedItem::GetDisplayName() const { return HasData() ? FName : ClassName(); }

void TPackedItem::ReadResData(const uint8_t* data, size_t size) {
    // The old data goes before any check, so a failed read leaves the item empty rather than with
    // its former bytes.
    FData->SetSize(0);
    if (size < 8) throw ERessourceStoreError("ResData: truncated header");
    const uint32_t plain = SSRead32(data);
    const uint32_t packed = SSRead32(data + 4);
    // The subtraction cannot wrap because sizes under 8 were refused above. With 20 bytes in, the
    // packed part may be 12 at most; extra bytes after it are ignored.
    if (packed > size - 8) throw ERessourceStoreError("ResData: packed size beyond the data");
    if (plain > kMaxPlainSize) throw ERessourceStoreError("ResData: plain size too large");
    auto* temp = new TXalMemoryStream();
    try {
        temp->Write(data + 8, packed);
        FData->SetSize(plain);
        GetXalLZO()->DecompressStream(*temp, *FData);
    } catch (...) {
        // The temporary stream belongs to this call and is freed on both paths. Partly unpacked
        // output is thrown away before the error goes on to the caller.
        XalFree(temp);
        FData->SetSize(0);
        throw;
    }
    XalFree(temp);
    FData->SetPosition(0);
    FSizeCompressed = int32_t(packed);
}

std::vector<uint8_t> TPackedItem::WriteResData() {
    FData->SetPosition(0);
    // The compressed stream is this method's to free. For 100 plain bytes packed into 60, the
    // result is 68 bytes long: the number 100, the number 60, then the packed bytes.
    TXalMemoryStream* packed = GetXalLZO()->CompressStream(*FData);
    std::vector<uint8_t> out;
    Put32(out, uint32_t(FData->GetSize()));
    Put32(out, uint32_t(packed->GetSize()));
    out.insert(out.end(), packed->Memory(), packed->Memory() + packed->GetSize());
    FSizeCompressed = int32_t(packed->GetSize());
    XalFree(packed);
    FData->SetPosition(0);
    return out;
}

// ---------------------------------------------------------------------------------------

void TPackedRessources::ReleaseResources() {
    // Item pointers obtained from Add, Items or ItemByName are dead after this.
    for (auto* i : FItems) XalFree(i);
    FItems.clear();
    TSuperXalObject::ReleaseResources();
}

TPackedItem* TPackedRessources::Add() {
    auto* item = XalNew<TPackedItem>();
    // This link is what makes SetName check for duplicates. The collection keeps ownership of the
    // returned item.
    item->FCollection = this;
    FItems.push_back(item);
    return item;
}

// ---------------------------------------------------------------------------------------

TRessourceStore::TRessourceStore() {
    FItems = XalNew<TPackedRessources>();
    FItems->SetOwner(this);
}

void TRessourceStore::ReleaseResources() {
    XalFreeAndNil(FItems);
    TSuperXalObject::ReleaseResources();
}

int32_t TRessourceStore::GetSize() const {
    int32_t s = 0;
    for (size_t i = 0; i < FItems->Count(); ++i) s += FItems->Items(i)->GetSize();
    return s;
}

int TRessourceStore::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < FItems->Count(); ++i)
        if (SameTextAscii(FItems->Items(i)->GetName(), name)) return int(i);
    return -1;
}

TPackedItem* TRessourceStore::ItemByName(const std::string& name) const {
    const int i = IndexOf(name);
    // The test must come before the cast, which would turn -1 into a huge index.
    if (i < 0) throw ERessourceStoreError("Ressource \"" + name + "\" non trouvée");
    return FItems->Items(size_t(i));
}
