#include "qdl/model/MemQDLBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/ClassCast.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/model/QDLPropertyAccess.h"

XAL_IMPLEMENT_CLASS(TMemQDLBase)
XAL_IMPLEMENT_CLASS(TMemXALBInteger)
XAL_IMPLEMENT_CLASS(TMemXALBExtended)
XAL_IMPLEMENT_CLASS(TMemXALBBoolean)
XAL_IMPLEMENT_CLASS(TMemXALBString)
XAL_IMPLEMENT_CLASS(TMemXALBDate)
XAL_IMPLEMENT_CLASS(TMemXALBVector)
XAL_IMPLEMENT_CLASS(TMemXALBRGB)
XAL_IMPLEMENT_CLASS(TMemXALBRGBA)
XAL_IMPLEMENT_CLASS(TMemXALBVertex)
XAL_IMPLEMENT_CLASS(TMemXALBTripleInteger)
XAL_IMPLEMENT_CLASS(TMemXALBD3DRGB)
XAL_IMPLEMENT_CLASS(TMemXALBD3DRGBA)
XAL_IMPLEMENT_CLASS(TMemXALBMatrix4x4)
XAL_IMPLEMENT_CLASS(TMemBytePacket)
XAL_IMPLEMENT_CLASS(TMemQDL)
XAL_IMPLEMENT_CLASS(TMemQDL_Start)
XAL_IMPLEMENT_CLASS(TMemQDLNamespace)
XAL_IMPLEMENT_CLASS(TMemQDLHeaderContent)
XAL_IMPLEMENT_CLASS(TMemQDLDoublet)
XAL_IMPLEMENT_CLASS(TMemQDLNil)
XAL_IMPLEMENT_CLASS(TQDLDesallocList_MemQDLObj)

// ---- the parse free list ----
void TQDLDesallocList_MemQDLObj::NewBlock() { FBlocks.push_back(new TSuperXalObject*[kBlockSize]); }

void TQDLDesallocList_MemQDLObj::Clear() {
    for (TSuperXalObject** b : FBlocks) delete[] b;
    FBlocks.clear();
    FNodeCount = 0;
    TNewList::Clear();
}

void TQDLDesallocList_MemQDLObj::ReleaseResources() {
    Clear();
    TNewList::ReleaseResources();
}

namespace {
std::vector<TQDLDesallocList_MemQDLObj*> gCleanupStack;
TQDLDesallocList_MemQDLObj* gCleanup = nullptr;
std::vector<TSuperXalObject*> gKeepPending;
// While a free list releases its nodes, owners leave their owned nodes to it.
int gReleasingParseList = 0;
// Depth of the scopes in which nodes made after the parse still join its free list.
int gAdopting = 0;

bool ElementCleanupHook(SSYaccStackElement* e) { return AddToParseCleanup(e); }

// Releases the list's nodes, but for those in the keep set when `honourKeeps` is set.
void ReleaseUnkept(TQDLDesallocList_MemQDLObj* list, bool honourKeeps = true) {
    const bool anyKept = honourKeeps && TSuperXalObjectFlaged::KeptCount() > 0;
    const int n = list->GetCount();
    // Nodes first unhook their owned children from the list's responsibility, so none is
    // released twice: a node owns a child only when the child left the list.
    std::vector<TSuperXalObject*> doomed;
    doomed.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        TSuperXalObject* o = list->GetItem(i);
        if (!o) continue;
        if (anyKept && TSuperXalObjectFlaged::IsKept(o)) {
            if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetInParseList(false);
            continue;
        }
        doomed.push_back(o);
    }
    list->Clear();
    ++gReleasingParseList;
    for (TSuperXalObject* o : doomed) {
        if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetHoldCount(0);
        XalFree(o);
    }
    --gReleasingParseList;
}
}  // namespace

bool IsQDLParseRunning() { return TParserState::Global()->IsQDLParse(); }

void BeginParseCleanup() {
    SSSetParseCleanupHook(&ElementCleanupHook);
    if (gCleanup) gCleanupStack.push_back(gCleanup);
    gCleanup = XalNew<TQDLDesallocList_MemQDLObj>();
}

void EndParseCleanup() {
    if (!gCleanup) return;
    TQDLDesallocList_MemQDLObj* list = gCleanup;
    gCleanup = nullptr;
    ReleaseUnkept(list);
    XalFree(list);
    if (!gCleanupStack.empty()) {
        gCleanup = gCleanupStack.back();
        gCleanupStack.pop_back();
    }
}

TQDLDesallocList_MemQDLObj* CurrentParseCleanup() { return gCleanup; }

void SuspendParseCleanup(bool suspended) {
    if (gCleanup) gCleanup->Suspended = suspended ? 1 : 0;
}

bool AddToParseCleanup(TSuperXalObject* o) {
    if (!o || !gCleanup || gCleanup->Suspended || (!IsQDLParseRunning() && gAdopting == 0)) return false;
    gCleanup->Add(o);
    if (auto* m = XalClassCast<TMemQDLBase>(o)) m->SetInParseList(true);
    return true;
}

void KeepAfterParse(TSuperXalObject* o) {
    if (o) gKeepPending.push_back(o);
}

namespace {
// The nodes that the instance's correctors will build again, with the parts of them that
// nothing else keeps, leave the parse's list for a list of the instance's own: they live as
// long as the instance, then go like any parse node. Typed values stay kept, since built
// lists hold them.
void AdoptCorrectorNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance) {
    const std::vector<TMemQDLBase*> nodes = instance->TakeNodesToAdopt();
    if (nodes.empty()) return;
    std::unordered_set<const TSuperXalObject*> keptBefore;
    for (int i = 0; i < list->GetCount(); ++i)
        if (TSuperXalObject* o = list->GetItem(i); o && TSuperXalObjectFlaged::IsKept(o)) keptBefore.insert(o);
    for (TMemQDLBase* n : nodes) MarkKept(n);
    TQDLDesallocList_MemQDLObj* own = instance->GetAdoptedNodes();
    for (int i = 0; i < list->GetCount(); ++i) {
        TSuperXalObject* o = list->GetItem(i);
        if (!o || !XalClassCast<TMemQDLBase>(o) || !TSuperXalObjectFlaged::IsKept(o) || keptBefore.count(o)) continue;
        own->Add(o);
        list->SetItem(i, nullptr);
    }
}
}  // namespace

void ReleaseAdoptedNodes(TQDLDesallocList_MemQDLObj* list) {
    if (!list) return;
    ReleaseUnkept(list, false);
    XalFree(list);
}

void FreeParseNodes(TQDLDesallocList_MemQDLObj* list, TQDLLoadInstance* instance) {
    if (!list) return;
    TSuperXalObjectFlaged::SetInLoadRelease(true);
    for (TSuperXalObject* o : gKeepPending) MarkKept(o);
    gKeepPending.clear();
    if (instance) AdoptCorrectorNodes(list, instance);
    ReleaseUnkept(list);
    TSuperXalObjectFlaged::FreeKeepSet();
    TSuperXalObjectFlaged::SetInLoadRelease(false);
}

void FreeOwnedNode(TSuperXalObject* o) {
    if (!o || gReleasingParseList) return;
    if (auto* m = XalClassCast<TMemQDLBase>(o); m && m->IsInParseList()) return;
    XalFree(o);
}

void MarkKept(TSuperXalObject* o) {
    if (auto* f = XalClassCast<TSuperXalObjectFlaged>(o)) f->RegisterFlaged();
}

void MarkAllKept(TNewList* list) {
    for (int i = 0; i < list->GetCount(); ++i) MarkKept(list->GetItem(i));
}

void WriteNodesText(TNewList* list, TNewStringList* lines) {
    for (int i = 0; i < list->GetCount(); ++i)
        if (auto* n = XalClassCast<TMemQDLBase>(list->GetItem(i))) n->WriteText(lines);
}

// ---- TMemQDLBase ----
void TMemQDLBase::AfterConstruction() {
    TSuperXalObjectFlaged::AfterConstruction();
    if (!IsCreatingForLoad()) RegisterForParseCleanup();
}

void TMemQDLBase::RegisterForParseCleanup() { AddToParseCleanup(this); }

void TMemQDLBase::XalDestroy() {
    if (FHoldCount > 0) {
        --FHoldCount;
        return;
    }
    TSuperXalObjectFlaged::XalDestroy();
}

void TMemQDLBase::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;  // cycles end here
    TSuperXalObjectFlaged::RegisterFlaged();
    if (auto* f = XalClassCast<TSuperXalObjectFlaged>(FCounterpart)) f->RegisterFlaged();
}

void TMemQDLBase::AssignToProperty(TSuperXalObject*, TXalClassRef, const std::string&, const std::string&,
                                   TSuperXalObject*, TQDLLoadInstance*) {}

TSuperXalObject* TMemQDLBase::GetValue() {
    if (!FCounterpart) FCounterpart = CreateValue();
    return FCounterpart;
}

TSuperXalObject* TMemQDLBase::BuildObject(TSuperXalObject*, TQDLLoadInstance*, bool& created) {
    created = false;
    return nullptr;
}

void TMemQDLBase::FillObject(TSuperXalObject*, TXalClassRef, const std::string&, TSuperXalObject*, TQDLLoadInstance*) {}

TMemQDLBase* TMemQDLBase::CloneForTemplate(TNewList*, TSuperXalObject*) { return nullptr; }

// ---- helpers ----
void ShowPropertyNotFound(const TSuperXalObject* target, const std::string& propName, const std::string& objectName) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                         PropertyNotFoundMessage(objectName, propName, target ? target->ClassName() : std::string()));
}

namespace {
const TXalPropInfo* FindProp(TSuperXalObject* target, const std::string& propName, const std::string& objectName) {
    const TXalPropInfo* p = target ? target->GetClassType()->FindProperty(propName) : nullptr;
    if (!p && target) ShowPropertyNotFound(target, propName, objectName);
    return p;
}
}  // namespace

void SetIntegerPropertyChecked(TSuperXalObject* target, const std::string& propName, int32_t v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName);
    if (!p) return;
    if (p->IsFloat()) SetFloatPropByName(target, propName, double(v));
    else if (p->Kind == TXalPropKind::Int64) SetInt64PropByName(target, propName, v);
    else if (p->Kind == TXalPropKind::Integer || p->Kind == TXalPropKind::Enumeration || p->Kind == TXalPropKind::Boolean ||
             p->Kind == TXalPropKind::Char)
        AssignOrdProp(target, p, v);
}

void SetFloatPropertyChecked(TSuperXalObject* target, const std::string& propName, double v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName);
    if (!p) return;
    if (p->IsFloat()) SetFloatPropByName(target, propName, v);
    else if (p->Kind == TXalPropKind::Int64 && std::isfinite(v) && std::fabs(v) < 9.2e18)
        SetInt64PropByName(target, propName, int64_t(std::nearbyint(v)));
}

void SetStringPropertyChecked(TSuperXalObject* target, const std::string& propName, const std::string& v, const std::string& objectName) {
    const TXalPropInfo* p = FindProp(target, propName, objectName);
    if (p && p->Kind == TXalPropKind::String) SetStrPropByName(target, propName, v);
}

void StoreObjectProperty(TSuperXalObject* target, const TXalPropInfo* p, TSuperXalObject* value) {
    if (!target || !p) return;
    if (IsXalInstanceOf(value, TIntegerList::StaticClass()) || IsXalInstanceOf(value, TSingleList::StaticClass()) ||
        IsXalInstanceOf(value, TNewStringList::StaticClass()) || IsXalInstanceOf(value, TNewList::StaticClass())) {
        TSuperXalObject* old = GetObjPropByName(target, p->Name);
        if (old && old != value) {
            // A setter may release what it replaces itself; the old list goes here only when
            // it did not and the property no longer holds it.
            TXalReleaseSpy spy(old);
            SetObjPropByName(target, p->Name, value);
            if (!spy.Released() && GetObjPropByName(target, p->Name) != old) XalFree(old);
            return;
        }
    }
    SetObjPropByName(target, p->Name, value);
}

std::string FormatFloatDot13(double x) { return FormatFloatFixedDot(x, 13); }

void WriteNodeOrValue(TSuperXalObject* o, TNewStringList* lines) {
    if (auto* n = XalClassCast<TMemQDLBase>(o)) n->WriteText(lines);
    else if (auto* v = XalClassCast<TXALBBase>(o)) lines->Add(v->GetAsQDLText());
    else lines->Add("NIL");
}

// ---- in-memory typed values ----
#define XAL_MEM_VALUE_SETUP(Cls, Base)                                          \
    void Cls::AfterConstruction() {                                             \
        Base::AfterConstruction();                                              \
        AddToParseCleanup(this);                                                \
    }
XAL_MEM_VALUE_SETUP(TMemXALBInteger, TXALBInteger)
XAL_MEM_VALUE_SETUP(TMemXALBExtended, TXALBExtended)
XAL_MEM_VALUE_SETUP(TMemXALBBoolean, TXALBBoolean)
XAL_MEM_VALUE_SETUP(TMemXALBString, TXALBString)
XAL_MEM_VALUE_SETUP(TMemXALBDate, TXALBDate)
XAL_MEM_VALUE_SETUP(TMemXALBVector, TXALBVector)
XAL_MEM_VALUE_SETUP(TMemXALBRGB, TXALBRGB)
XAL_MEM_VALUE_SETUP(TMemXALBRGBA, TXALBRGBA)
XAL_MEM_VALUE_SETUP(TMemXALBVertex, TXALBVertex)
XAL_MEM_VALUE_SETUP(TMemXALBTripleInteger, TXALBTripleInteger)
XAL_MEM_VALUE_SETUP(TMemXALBD3DRGB, TXALD3DColorNoAlpha)
XAL_MEM_VALUE_SETUP(TMemXALBD3DRGBA, TXALD3DColor)
XAL_MEM_VALUE_SETUP(TMemXALBMatrix4x4, TXALBMatrix4x4)
XAL_MEM_VALUE_SETUP(TMemBytePacket, TXALBBytePacket)
#undef XAL_MEM_VALUE_SETUP

TSuperXalObject* TMemXALBInteger::CreateParseNode() {
    auto* n = XalNew<TQDLIntegerDecNode>();
    n->Value = FValue;
    return n;
}
void TMemXALBInteger::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetIntegerPropertyChecked(t, p, FValue, o);
}

TSuperXalObject* TMemXALBExtended::CreateParseNode() {
    auto* n = XalNew<TQDLFloatNode>();
    n->Value = FValue;
    return n;
}
void TMemXALBExtended::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetFloatPropertyChecked(t, p, FValue, o);
}

TSuperXalObject* TMemXALBBoolean::CreateParseNode() {
    auto* n = XalNew<TQDLBooleanNode>();
    n->Value = FValue;
    return n;
}
void TMemXALBBoolean::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalPropInfo* info = FindProp(t, p, o);
    if (info && (info->Kind == TXalPropKind::Boolean || info->Kind == TXalPropKind::Enumeration))
        AssignOrdProp(t, info, FValue ? 1 : 0);
}

TSuperXalObject* TMemXALBString::CreateParseNode() {
    auto* n = XalNew<TQDLStringNode>();
    n->Text = FValue;
    return n;
}
void TMemXALBString::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    SetStringPropertyChecked(t, p, FValue, o);
}

TSuperXalObject* TMemXALBDate::CreateParseNode() {
    auto* n = XalNew<TQDLDateNode>();
    n->Value = FValue;
    return n;
}
void TMemXALBDate::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalPropInfo* info = FindProp(t, p, o);
    if (info && info->IsFloat()) SetFloatPropByName(t, p, FValue);
}

namespace {
// The extra property of that name receives the raw value; without one, the message.
void SetExtraRaw(TSuperXalObject* t, const std::string& p, const std::string& o, const void* raw) {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (!x) {
        if (t) ShowPropertyNotFound(t, p, o);
        return;
    }
    if (XalExtraKindIsObject(x->Kind)) return;
    XalWriteExtraProp(t, x, raw);
}
}  // namespace

TSuperXalObject* TMemXALBVector::CreateParseNode() {
    auto* n = XalNew<TQDLVectorNode>();
    n->X = FValue.x;
    n->Y = FValue.y;
    n->Z = FValue.z;
    return n;
}
void TMemXALBVector::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::Vector) return;
    float v[3] = {FValue.x, FValue.y, FValue.z};
    SetExtraRaw(t, p, o, v);
}

TSuperXalObject* TMemXALBRGB::CreateParseNode() {
    auto* n = XalNew<TQDLRGBNode>();
    for (int i = 0; i < 4; ++i) n->C[i] = FValue[i];
    return n;
}
void TMemXALBRGB::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::RGB && x->Kind != TXalExtraKind::RGBA) return;
    SetExtraRaw(t, p, o, FValue);
}

TSuperXalObject* TMemXALBRGBA::CreateParseNode() {
    auto* n = XalNew<TQDLRGBANode>();
    for (int i = 0; i < 4; ++i) n->C[i] = FValue[i];
    return n;
}
void TMemXALBRGBA::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::RGB && x->Kind != TXalExtraKind::RGBA) return;
    SetExtraRaw(t, p, o, FValue);
}

TSuperXalObject* TMemXALBVertex::CreateParseNode() {
    auto* n = XalNew<TQDLVertexNode>();
    for (int i = 0; i < 8; ++i) n->Words[i] = FValue[i];
    return n;
}
void TMemXALBVertex::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::Vertex) return;
    SetExtraRaw(t, p, o, FValue);
}

TSuperXalObject* TMemXALBTripleInteger::CreateParseNode() {
    auto* n = XalNew<TQDLTripleIntegerNode>();
    for (int i = 0; i < 3; ++i) n->V[i] = FValue[i];
    return n;
}
void TMemXALBTripleInteger::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::TripleInt) return;
    SetExtraRaw(t, p, o, FValue);
}

TSuperXalObject* TMemXALBD3DRGB::CreateParseNode() {
    auto* n = XalNew<TQDLD3DRGBNode>();
    n->Color = FColor;
    return n;
}
void TMemXALBD3DRGB::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::D3DColorNoAlpha && x->Kind != TXalExtraKind::D3DColor) return;
    SetExtraRaw(t, p, o, &FColor);
}

TSuperXalObject* TMemXALBD3DRGBA::CreateParseNode() {
    auto* n = XalNew<TQDLD3DRGBANode>();
    n->Color = FColor;
    return n;
}
void TMemXALBD3DRGBA::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (x && x->Kind != TXalExtraKind::D3DColorNoAlpha && x->Kind != TXalExtraKind::D3DColor) return;
    SetExtraRaw(t, p, o, &FColor);
}

TSuperXalObject* TMemXALBMatrix4x4::CreateParseNode() { return nullptr; }
void TMemXALBMatrix4x4::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    TXALBMatrix4x4::SetToProperty(t, p, o);
}

TSuperXalObject* TMemBytePacket::CreateParseNode() {
    auto* n = XalNew<TQDLBytePacketNode>();
    n->Packet->AssignPacket(this);
    return n;
}
void TMemBytePacket::SetToProperty(TSuperXalObject* t, const std::string& p, const std::string& o) const {
    const TXalExtraPropInfo* x = t ? FindExtraProperty(t, p) : nullptr;
    if (!x) {
        if (t) ShowPropertyNotFound(t, p, o);
        return;
    }
    if (x->Kind != TXalExtraKind::BytePacket && x->Kind != TXalExtraKind::BytePacketCount) return;
    // The setter copies what it needs from a packet made for the call.
    TXALBBytePacket* packet = TXALBBytePacket::CreateFromData(FBytes, FSize);
    try {
        SetObjectExtraProp(t, x, packet);
    } catch (...) {
        XalFree(packet);
        throw;
    }
    XalFree(packet);
}

// ---- structural nodes ----
TMemQDL::TMemQDL() : FNodeList(XalNew<TNewList>()) {}
void TMemQDL::ReleaseResources() {
    XalFreeAndNil(FNodeList);
    TMemQDLBase::ReleaseResources();
}
void TMemQDL::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkAllKept(FNodeList);
}
void TMemQDL::WriteText(TNewStringList* lines) {
    WriteNodesText(FNodeList, lines);
}

void TMemQDLNamespace::WriteText(TNewStringList* lines) {
    std::string s = "NAMESPACE ";
    if (Visibility == 0) s += "PUBLIC ";
    else if (Visibility == 1) s += "PRIVATE ";
    lines->Add(s + Name);
}

TMemQDLHeaderContent::TMemQDLHeaderContent() : Authors(XalNew<TNewStringList>()) {}
void TMemQDLHeaderContent::ReleaseResources() {
    XalFreeAndNil(Authors);
    TMemQDLBase::ReleaseResources();
}

void TMemQDLHeaderContent::WriteText(TNewStringList* lines) {
    int y, mo, d, h, mi, s;
    DecodeQDLDate(Date, y, mo, d, h, mi, s);
    lines->Add("HEADER");
    lines->Add("\tDATE = DATE[" + std::to_string(d) + ", " + std::to_string(mo) + ", " + std::to_string(y) + ", " +
               std::to_string(h) + ", " + std::to_string(mi) + ", " + std::to_string(s) + "]");
    lines->Add("\tVERSION = " + FormatFloatDot13(Version));
    lines->Add("\tCOMMENTAIRE = " + QuoteStr(Comment));
    std::string a = "\tAUTEURS = STRINGLIST[";
    for (int i = 0; i < Authors->GetCount(); ++i) a += (i ? ", " : "") + QuoteStr(Authors->GetString(i));
    lines->Add(a + "]");
    lines->Add("END");
    lines->Add("");
}

void TMemQDLDoublet::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Key);
    MarkKept(Value);
}
void TMemQDLDoublet::WriteText(TNewStringList* lines) {
    lines->Add("(");
    WriteNodeOrValue(Key, lines);
    lines->Add(",");
    WriteNodeOrValue(Value, lines);
    lines->Add(")");
}

TSuperXalObject* TMemQDLNil::CreateValue() { return XalNew<TQDLNilNode>(); }
void TMemQDLNil::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName, const std::string&,
                                  TSuperXalObject*, TQDLLoadInstance*) {
    const TXalPropInfo* p = target ? target->GetClassType()->FindProperty(propName) : nullptr;
    if (p && p->Kind == TXalPropKind::Object) SetObjPropByName(target, propName, nullptr);
}
void TMemQDLNil::WriteText(TNewStringList* lines) { lines->Add("NIL"); }
TMemQDLBase* TMemQDLNil::CloneForTemplate(TNewList*, TSuperXalObject*) { return XalNew<TMemQDLNil>(); }

// ---- registry ----
const std::vector<TXalClassRef>& QDLModelClassList() {
    static const std::vector<TXalClassRef> list = {
        TMemQDLBase::StaticClass(),
        TMemXALBInteger::StaticClass(), TMemXALBExtended::StaticClass(), TMemXALBBoolean::StaticClass(),
        TMemXALBString::StaticClass(), TMemXALBDate::StaticClass(), TMemXALBVector::StaticClass(),
        TMemXALBRGB::StaticClass(), TMemXALBRGBA::StaticClass(), TMemXALBVertex::StaticClass(),
        TMemXALBTripleInteger::StaticClass(), TMemXALBD3DRGB::StaticClass(), TMemXALBD3DRGBA::StaticClass(),
        TMemXALBMatrix4x4::StaticClass(), TMemBytePacket::StaticClass(),
        TMemQDLObject::StaticClass(), TMemQDLObjectContent::StaticClass(), TMemQDLElement::StaticClass(),
        TMemQDLName::StaticClass(), TMemAnyList::StaticClass(), TMemStringList::StaticClass(),
        TMemIntegerList::StaticClass(), TMemSingleList::StaticClass(), TMemQDLBinaryOperation::StaticClass(),
        TMemQDLObjectWithPrototype::StaticClass(), TXalQDLDynamic::StaticClass(),
        TXalQDLDynamicInteger::StaticClass(), TXalQDLDynamicExtended::StaticClass(),
        TXalQDLDynamicString::StaticClass(), TXalQDLDynamicObject::StaticClass(),
        TMemQDLTemplate::StaticClass(), TMemQDLTemplateWithPrototype::StaticClass(),
        TMemQDLTemplateWithTemplate::StaticClass(), TMemQDLObjectWithTemplate::StaticClass(),
    };
    return list;
}

void RegisterQDLModelClasses() { RegisterClassArray(QDLModelClassList()); }

// ---- objects released before the parse that keeps them ends ----
void DiscardKeepAfterParse() { gKeepPending.clear(); }

void DropKeepAfterParse(TSuperXalObject* o) {
    gKeepPending.erase(std::remove(gKeepPending.begin(), gKeepPending.end(), o), gKeepPending.end());
}

TAdoptIntoParseCleanup::TAdoptIntoParseCleanup() { ++gAdopting; }
TAdoptIntoParseCleanup::~TAdoptIntoParseCleanup() { --gAdopting; }
