/*
 * Describes TModelThing to the property system and the data language, so that loaded texts can
 * fill its members. Most entries bind a member directly, while Picky and Packet go through a
 * getter and a setter.
 */
#include "tests/qdl/QDLTestThing.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModelThing)
void TModelThing::BindProperties(TPropertyBinder<TModelThing>& b) {
    b.prop("Int", &TModelThing::FInt);
    b.prop("Big", &TModelThing::FBig);
    b.prop("Float", &TModelThing::FFloat);
    b.prop("When", &TModelThing::FDate);
    b.prop("Text", &TModelThing::FText);
    b.prop("Flag", &TModelThing::FFlag);
    b.prop("Mood", &TModelThing::FMood).enums(XalEnumInfo<TMood>());
    b.prop("Child", &TModelThing::FChild);
    b.prop("Owner", &TModelThing::FOwner);
    // Marked as owning both the list and its items, as Dico is; Names, Ints and Singles are marked
    // only as owned themselves.
    b.prop("Items", &TModelThing::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Names", &TModelThing::FNames).owned();
    b.prop("Ints", &TModelThing::FInts).owned();
    b.prop("Singles", &TModelThing::FSingles).owned();
    b.prop("Dico", &TModelThing::FMap).owned().items(TXalItemOwnership::Owns);
    b.prop("Picky", &TModelThing::GetPicky, &TModelThing::SetPicky);
    b.prop("Part", &TModelThing::FPart).owned();
}

void TModelThing::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TModelThing> t;
    t.field("Position", TXalExtraKind::Vector, &TModelThing::FPos);
    t.field("Ambient", TXalExtraKind::RGB, &TModelThing::FRGB);
    t.field("Diffuse", TXalExtraKind::RGBA, &TModelThing::FRGBA);
    t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TModelThing::FTint);
    t.field("Colour", TXalExtraKind::D3DColor, &TModelThing::FColour);
    t.field("Cell", TXalExtraKind::TripleInt, &TModelThing::FCell);
    t.field("Corner", TXalExtraKind::Vertex, &TModelThing::FVertex);
    t.field("Transform", TXalExtraKind::Matrix, &TModelThing::FMatrix);
    t.prop("Packet", TXalExtraKind::BytePacket, &TModelThing::GetPacket, &TModelThing::SetPacket);
}

void TModelThing::ReleaseResources() {
    // Owned properties are released while the object is still whole, before the base class does
    // its part. Child and Owner are not marked owned, unlike Part.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObjectFlaged::ReleaseResources();
}

TXALBBytePacket* TModelThing::GetPacket() const {
    return TXALBBytePacket::CreateFromData(FBytes.data(), int32_t(FBytes.size()));
}

// Copies the bytes and does not keep the packet pointer, which must not be null.
void TModelThing::SetPacket(TXALBBytePacket* p) { FBytes.assign(p->Bytes(), p->Bytes() + p->Size()); }

void TModelThing::SetPicky(int32_t v) {
    // Throws before the assignment, so a refused value such as -1 leaves the old one in place; 0
    // is accepted.
    if (v < 0) throw EXalClassError("Picky refuse les negatifs");
    FPicky = v;
}
