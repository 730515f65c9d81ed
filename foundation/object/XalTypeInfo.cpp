/*
 * Keeps one record of extra properties per class and moves their values in and out of objects.
 * Declaring a class copies its nearest ancestor's list of property pointers, then appends its own
 * records, so the ancestor must be declared first for its extras to be seen. Lookups by name walk
 * that list and give the record, whose accessor either exposes the bytes inside the object or goes
 * through methods. Value kinds travel as raw bytes and object kinds as pointers; a call with the
 * wrong kind or a nil object does nothing or answers nil.
 */
#include "foundation/object/XalTypeInfo.h"

#include "foundation/object/SuperXalObject.h"

namespace {
// Owns the type infos until the program exits, which is why classes and the view can hold plain
// pointers to them. Being a function-local static, the list is built on first use, even if a class
// is declared during static initialisation.
std::vector<std::unique_ptr<TXalTypeInfo>>& OwnedTypeInfos() {
    static std::vector<std::unique_ptr<TXalTypeInfo>> list;
    return list;
}
std::vector<const TXalTypeInfo*>& TypeInfoView() {
    static std::vector<const TXalTypeInfo*> list;
    return list;
}
}  // namespace

const char* XalExtraKindName(TXalExtraKind k) {
    switch (k) {
        case TXalExtraKind::Vector: return "Vector";
        case TXalExtraKind::ObjectList: return "ObjectList";
        case TXalExtraKind::Matrix: return "Matrix";
        case TXalExtraKind::BytePacket: return "BytePacket";
        case TXalExtraKind::ClassRef: return "ClassRef";
        case TXalExtraKind::BytePacketCount: return "BytePacketCount";
        case TXalExtraKind::TripleInt: return "TripleInt";
        case TXalExtraKind::StringList: return "StringList";
        case TXalExtraKind::RGB: return "RGB";
        case TXalExtraKind::RGBA: return "RGBA";
        case TXalExtraKind::D3DColorNoAlpha: return "D3DColorNoAlpha";
        case TXalExtraKind::D3DColor: return "D3DColor";
        case TXalExtraKind::Vertex: return "Vertex";
    }
    return "?";
}

size_t XalExtraKindSize(TXalExtraKind k) {
    switch (k) {
        case TXalExtraKind::Vector:
        case TXalExtraKind::TripleInt: return 12;
        case TXalExtraKind::Matrix: return 64;
        case TXalExtraKind::ClassRef: return sizeof(TXalClassRef);
        case TXalExtraKind::RGB:
        case TXalExtraKind::RGBA: return 16;
        case TXalExtraKind::D3DColorNoAlpha:
        case TXalExtraKind::D3DColor: return 4;
        case TXalExtraKind::Vertex: return 32;
        default: return 0;
    }
}

bool XalExtraKindIsObject(TXalExtraKind k) {
    return k == TXalExtraKind::ObjectList || k == TXalExtraKind::BytePacket ||
           k == TXalExtraKind::BytePacketCount || k == TXalExtraKind::StringList;
}

const TXalExtraPropInfo* TXalTypeInfo::Find(std::string_view name) const {
    for (const TXalExtraPropInfo* p : FProps)
        if (XalSameTextAZ(p->Name, name)) return p;
    return nullptr;
}

void TXalTypeInfo::AddFatherProperty(std::string_view publishedName) {
    const TXalPropInfo* p = FClass ? FClass->FindProperty(publishedName) : nullptr;
    if (!p) throw EXalClassError("father property " + std::string(publishedName) + " is not published");
    FFathers.push_back(p);
}

bool TXalTypeInfo::IsFatherProperty(const TXalPropInfo* p) const {
    for (const TXalPropInfo* f : FFathers)
        if (f == p) return true;
    return false;
}

void TXalTypeInfo::FillNameList(std::vector<std::string>& names) const {
    for (const TXalExtraPropInfo* p : FProps) names.push_back(p->Name);
}

TXalExtraPropInfo& TXalTypeInfo::AddOwn(std::string name, TXalExtraKind kind, std::shared_ptr<TXalExtraAccessor> acc) {
    // The search covers inherited extras as well, so a class cannot redeclare an ancestor's name,
    // even in another case of a to z.
    if (Find(name)) throw EXalClassError("extra property " + name + " declared twice in " + FClass->ClassName());
    auto p = std::make_unique<TXalExtraPropInfo>();
    p->Name = std::move(name);
    p->Kind = kind;
    // Counts the inherited extras too: with three inherited, the first own property gets 3.
    p->Index = int(FProps.size());
    p->Owner = FClass;
    p->Size = XalExtraKindSize(kind);
    p->Accessor = std::move(acc);
    // Taken before the move empties p; the record lives on the heap, so the reference stays good
    // when either vector grows.
    TXalExtraPropInfo& ref = *p;
    FOwn.push_back(std::move(p));
    FProps.push_back(&ref);
    return ref;
}

TXalTypeInfo& XalDeclareTypeInfo(TXalClassRef cls, bool& created) {
    if (cls->ExtraTypeInfo) {
        created = false;
        return *static_cast<TXalTypeInfo*>(cls->ExtraTypeInfo);
    }
    auto t = std::make_unique<TXalTypeInfo>(cls);
    // The list is copied at this moment: extras an ancestor gains afterwards do not reach this
    // class.
    if (cls->ClassParent())
        if (const TXalTypeInfo* inherited = cls->ClassParent()->FindTypeInfo()) t->Inherit(*inherited);
    TXalTypeInfo& ref = *t;
    cls->ExtraTypeInfo = &ref;
    OwnedTypeInfos().push_back(std::move(t));
    TypeInfoView().push_back(&ref);
    created = true;
    return ref;
}

const std::vector<const TXalTypeInfo*>& XalTypeInfoList() { return TypeInfoView(); }

const TXalExtraPropInfo* FindExtraPropertyOfClass(TXalClassRef cls, std::string_view name) {
    // The nearest ancestor's type info serves a class that has none itself.
    const TXalTypeInfo* t = FindTypeInfo(cls);
    return t ? t->Find(name) : nullptr;
}

const TXalExtraPropInfo* FindExtraProperty(const TSuperXalObject* o, std::string_view name) {
    return o ? FindExtraPropertyOfClass(o->GetClassType(), name) : nullptr;
}

void XalReadExtraProp(const TSuperXalObject* o, const TXalExtraPropInfo* p, void* value) {
    // The caller's buffer is left untouched here, so it must be initialised beforehand if the
    // object or property may be nil.
    if (!o || !p || XalExtraKindIsObject(p->Kind)) return;
    if (void* f = p->Accessor->Field(o)) {
        std::memcpy(value, f, p->Size);
        if (p->Kind == TXalExtraKind::RGB) {
            const float zero = 0;
            std::memcpy(static_cast<char*>(value) + 12, &zero, 4);
        } else if (p->Kind == TXalExtraKind::D3DColorNoAlpha) {
            // For example, 0xFF336699 is read as 0x00336699.
            static_cast<unsigned char*>(value)[3] = 0;  // little-endian: the top byte is last
        }
        return;
    }
    // A property without a getter reads as zeros rather than leaving the buffer unset.
    if (p->Accessor->HasGetter()) p->Accessor->Get(o, value);
    else std::memset(value, 0, p->Size);
}

void XalWriteExtraProp(TSuperXalObject* o, const TXalExtraPropInfo* p, const void* value) {
    if (!o || !p || XalExtraKindIsObject(p->Kind)) return;
    if (void* f = p->Accessor->Field(o)) {
        size_t n = p->Size;
        // The fourth float or the alpha byte already in the object survives the write; the setter
        // path below passes the whole value instead.
        if (p->Kind == TXalExtraKind::RGB) n = 12;
        else if (p->Kind == TXalExtraKind::D3DColorNoAlpha) n = 3;
        std::memcpy(f, value, n);
        return;
    }
    if (p->Accessor->HasSetter()) p->Accessor->Set(o, value);
}

TSuperXalObject* GetObjectExtraProp(const TSuperXalObject* o, const TXalExtraPropInfo* p) {
    if (!o || !p || !XalExtraKindIsObject(p->Kind)) return nullptr;
    return p->Accessor->GetObj(o);
}

void SetObjectExtraProp(TSuperXalObject* o, const TXalExtraPropInfo* p, TSuperXalObject* v) {
    if (!o || !p || !XalExtraKindIsObject(p->Kind)) return;
    p->Accessor->SetObj(o, v);
}

TXalClassRef GetClassRefProp(const TSuperXalObject* o, const TXalExtraPropInfo* p) {
    TXalClassRef c = nullptr;
    if (p && p->Kind == TXalExtraKind::ClassRef) {
        // The zeros also make the answer nil when the object is nil, since the read then returns
        // without writing.
        unsigned char raw[64] = {};  // room for any kind: the reader's size comes from the record
        XalReadExtraProp(o, p, raw);
        std::memcpy(&c, raw, sizeof c);
    }
    return c;
}

void SetClassRefProp(TSuperXalObject* o, const TXalExtraPropInfo* p, TXalClassRef v) {
    if (p && p->Kind == TXalExtraKind::ClassRef) XalWriteExtraProp(o, p, &v);
}

namespace xal_detail {
void ThrowExtraDecl(const std::string& cls, const std::string& name, const char* why) {
    throw EXalClassError("extra property " + name + " of " + cls + ": " + why);
}
}  // namespace xal_detail
