/*
 * Declares the properties of a test data class and carries its objects to a binary form and back.
 * Ordinary properties go into one binding table and the extra kinds into a second, and some pass
 * through getters and setters that convert or refuse a value. The fixture methods share FInstance:
 * a test loads text into it, writes it to bytes, releases it, then reads the bytes into the
 * instance that replaced it.
 */
#include "qdl/binary/QDLBinFixture.h"

#include "foundation/services/XalMemoryStream.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/db/QDLLoadInstance.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBinThing)
void TBinThing::BindProperties(TPropertyBinder<TBinThing>& b) {
    b.prop("Int", &TBinThing::FInt);
    // Has to equal the member's initialiser, 7: a value at its declared default is left out of the
    // binary, so a new object must already hold it.
    b.prop("Small", &TBinThing::FSmall).def(7);
    b.prop("Big", &TBinThing::FBig);
    b.prop("Flag", &TBinThing::FFlag);
    b.prop("Letter", &TBinThing::FLetter);
    b.prop("Mood", &TBinThing::FMood).enums(XalEnumInfo<TBinMood>());
    b.prop("Moods", &TBinThing::FMoods).asSet(XalEnumInfo<TBinMood>());
    b.prop("Wide", &TBinThing::FWide);
    b.prop("Single", &TBinThing::FSingle);
    b.prop("Float", &TBinThing::FFloat);
    b.prop("Text", &TBinThing::FText);
    b.prop("Var", &TBinThing::FVar);
    b.prop("Picky", &TBinThing::GetPicky, &TBinThing::SetPicky);
    b.prop("Child", &TBinThing::FChild);
    b.prop("Owned", &TBinThing::FOwned).owned();
    b.prop("Owner", &TBinThing::FOwner);
    b.prop("Items", &TBinThing::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Names", &TBinThing::FNames).owned();
    b.prop("Ints", &TBinThing::FInts).owned();
    b.prop("Singles", &TBinThing::FSingles).owned();
    b.prop("Dico", &TBinThing::FMap).owned().items(TXalItemOwnership::Owns);
}

void TBinThing::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TBinThing> t;
    t.field("Position", TXalExtraKind::Vector, &TBinThing::FPos);
    t.field("Ambient", TXalExtraKind::RGB, &TBinThing::FRGB);
    t.field("Diffuse", TXalExtraKind::RGBA, &TBinThing::FRGBA);
    t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TBinThing::FTint);
    t.field("Colour", TXalExtraKind::D3DColor, &TBinThing::FColour);
    t.field("Cell", TXalExtraKind::TripleInt, &TBinThing::FCell);
    t.field("Corner", TXalExtraKind::Vertex, &TBinThing::FVertex);
    t.field("Transform", TXalExtraKind::Matrix, &TBinThing::FMatrix);
    t.field("Kind", TXalExtraKind::ClassRef, &TBinThing::FKind);
    t.prop("Packet", TXalExtraKind::BytePacket, &TBinThing::GetPacket, &TBinThing::SetPacket);
    t.prop("Counted", TXalExtraKind::BytePacketCount, &TBinThing::GetCounted, &TBinThing::SetCounted);
    t.prop("Tags", TXalExtraKind::StringList, &TBinThing::GetTags, &TBinThing::SetTags);
    t.prop("Content", TXalExtraKind::ObjectList, &TBinThing::GetContent, &TBinThing::SetContent);
    // Owner receives the father: an object read in the Items list of A ends with Owner equal to A.
    t.father("Owner");
}

void TBinThing::ReleaseResources() {
    XalFreeAndNil(FOwned);
    XalFreeAndNil(FItems);
    XalFreeAndNil(FNames);
    XalFreeAndNil(FInts);
    XalFreeAndNil(FSingles);
    XalFreeAndNil(FMap);
    XalFreeAndNil(FTags);
    XalFreeAndNil(FContent);
    TSuperXalObjectFlaged::ReleaseResources();
}

TXALBBytePacket* TBinThing::GetPacket() const {
    // No bytes and no packet are one state: a packet of size 0 given to SetPacket comes back as
    // nullptr.
    return FBytes.empty() ? nullptr : TXALBBytePacket::CreateFromData(FBytes.data(), int32_t(FBytes.size()));
}
void TBinThing::SetPacket(TXALBBytePacket* p) {
    if (p) FBytes.assign(p->Bytes(), p->Bytes() + p->Size());
    else FBytes.clear();
}

TXALBBytePacket* TBinThing::GetCounted() const {
    if (FCountedBytes.empty()) return nullptr;
    TXALBBytePacket* p = TXALBBytePacket::CreateFromData(FCountedBytes.data(), int32_t(FCountedBytes.size()));
    // The element count is stored apart because the byte count does not give it: 4 bytes may stand
    // for 2 elements.
    p->ElementCount = FCountedElements;
    return p;
}
void TBinThing::SetCounted(TXALBBytePacket* p) {
    if (!p) {
        FCountedBytes.clear();
        FCountedElements = 0;
        return;
    }
    FCountedBytes.assign(p->Bytes(), p->Bytes() + p->Size());
    FCountedElements = p->ElementCount;
}

// The extra lists keep copies of what they are given.
void TBinThing::SetTags(TNewStringList* l) {
    if (!FTags) FTags = XalNew<TNewStringList>();
    FTags->Clear();
    // A null l ends the loop at once, which leaves an empty list rather than a null one.
    for (int i = 0; l && i < l->GetCount(); ++i) FTags->Add(l->GetString(i));
}
void TBinThing::SetContent(TNewList* l) {
    if (!FContent) FContent = XalNew<TNewList>();
    FContent->Clear();
    // Only the pointers are copied, null entries included, so the items stay shared with l.
    for (int i = 0; l && i < l->GetCount(); ++i) FContent->Add(l->GetItem(i));
}

void TBinThing::SetPicky(int32_t v) {
    // Throws before the assignment, so FPicky keeps its old value; a binary holding -5 here is
    // refused as stale.
    if (v < 0) throw EXalClassError("Picky refuse les negatifs");
    FPicky = v;
}

std::vector<uint8_t> StreamBytes(const TXalMemoryStream* s) {
    return s ? std::vector<uint8_t>(s->Memory(), s->Memory() + s->GetSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> QDLBinFixture::WriteLoaded(const std::string& ns) {
    TXalMemoryStream* s = WriteQDLBinOfInstance(FInstance, ns);
    // When the writer answers no stream this is empty, which is how a test sees that nothing could
    // be written.
    std::vector<uint8_t> r = StreamBytes(s);
    XalFree(s);
    return r;
}

void QDLBinFixture::ReleaseLoaded() {
    ReleaseLoadedText(FInstance);
    XalFreeAndNil(FInstance);
    // A new instance follows at once, so the next Load or ReadBack has one to fill.
    FInstance = XalNew<TQDLLoadInstance>();
}

TQDLBinReadResult QDLBinFixture::ReadBack(const std::vector<uint8_t>& bytes, const std::string& ns) {
    TQDLBinReadResult r = ReadQDLBinIntoInstance(bytes.data(), bytes.size(), FInstance, ns);
    // References still waiting for a name are set here; a refused read has left no objects to
    // resolve.
    if (!r.Stale) FInstance->ResolveCorrectors();
    return r;
}
