/*
 * Supplies what the typed values share: copying raw payloads after a clone, making the parse
 * counterpart on demand, converting to the in-memory class and writing a reference in place of a
 * value. The kind table drives the conversion, and a derived class supplies its own payload
 * handling through the virtual methods.
 */
#include "qdl/model/XALBBase.h"
#include "qdl/parsing/ClassCast.h"

#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/XalTypeInfo.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/QDLValueKinds.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS(TXALBBase)

void TXALBBase::RegisterQDLTypeInfo(TXalClassRef) {
    // Clone copies the raw values that no published property carries.
    TXALBBase::StaticClass()->SetAfterCopy(&TXALBBase::AfterCopy);
}

void TXALBBase::AfterCopy(const TSuperXalObject* src, TSuperXalObject* dst) {
    auto* s = XalClassCast<TXALBBase>(src);
    auto* d = XalClassCast<TXALBBase>(dst);
    if (s && d) d->CopyRawFrom(s);
}

void TXALBBase::RegisterFlaged() {
    TSuperXalObjectFlaged::RegisterFlaged();
    MarkKept(FParseNode);
}

// The node is made at the first request and kept. A kind whose CreateParseNode answers nil is
// asked again at each call.
TSuperXalObject* TXALBBase::GetParseNode() {
    if (!FParseNode) {
        TModelCounterpartScope scope;
        FParseNode = CreateParseNode();
    }
    return FParseNode;
}

// The first table row whose typed class the value inherits from gives the class name. The class
// found must descend from the value's own class, so that the clone loses no part of it.
TXALBBase* TXALBBase::ToMemNode() const {
    const char* name = nullptr;
#define XAL_MEM_CLASS_NAME(Kind, Typed, Mem, Node, ValueField, NodeField, Conv, ToMem, Raw) \
    XAL_QDL_IF_TOMEM_##ToMem(if (!name && GetClassType()->InheritsFrom(Typed::StaticClass())) name = #Mem;)
    XAL_QDL_VALUE_KINDS(XAL_MEM_CLASS_NAME)
#undef XAL_MEM_CLASS_NAME
    if (!name) return nullptr;
    TXalClassRef cls = FindRegisteredClass(name);
    if (!cls || !cls->InheritsFrom(GetClassType())) return nullptr;
    return static_cast<TXALBBase*>(Clone(cls));
}

void TXALBBase::SetToProperty(TSuperXalObject*, const std::string&, const std::string&) const {}
void TXALBBase::WriteBinary(TXalBuffer*&, IIQDLBinaryValueWriter&) const {}

bool TXALBBase::WriteReference(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    // A true result tells the caller to stop: the reference replaces the tag and payload, and is
    // not written beside them.
    if (!FHasDynamic) return false;
    writer.WriteTag(buf, QDLBIN_TAG_REFERENCE);
    writer.WriteName(buf, FDynamicRef);
    return true;
}
