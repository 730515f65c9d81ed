#pragma once
// Copies every published and extra property of one object into another, and finishes the root
// object's Clone and CloneDeep. A property that refers to its object gets the same object. Into
// one that owns its object, named objects (registered in the object database) are cloned, as the
// property needs its own; unnamed ones are cloned, or deep-cloned when the caller designates them.

#include <cstdint>
#include <vector>

#include "foundation/object/ObjectPropertyExplorer.h"

class TPublishedPropertyCopier : public TObjectPropertyExplorer {
    XAL_CLASS(TPublishedPropertyCopier, TObjectPropertyExplorer)
public:
    void SetDestination(TSuperXalObject* d) { FDestination = d; }

    void VisitString(O, int, const std::string& v, P p) override;
    void VisitInteger(O, int, int64_t v, P p) override { SetOrdinal(v, p); }
    void VisitInt64(O, int, int64_t v, P p) override { SetOrdinal(v, p); }
    void VisitChar(O, int, int64_t v, P p) override { SetOrdinal(v, p); }
    void VisitSet(O, int, int64_t v, P p) override { SetOrdinal(v, p); }
    void VisitEnumeration(O, int, int64_t v, P p) override { SetOrdinal(v, p); }
    void VisitBoolean(O, int, bool v, P p) override { SetOrdinal(v ? 1 : 0, p); }
    void VisitVariant(O, int, const TXalVariant& v, P p) override;
    void VisitSingle(O, int, float v, P p) override;
    void VisitDouble(O, int, double v, P p) override;
    // The list of integers is shared, but by a property that owns its value.
    void VisitIntegerList(O, int, O v, P p) override { SetObject(v, TRule::Shared, p); }
    // The source is never written: the destination keeps its constructed value.
    void VisitSpecialObject(O, int, P) override {}
    void VisitSingleList(O, int, O v, P p) override { SetObject(v, TRule::Reference, p); }
    void VisitObjectList(O, int, O v, P p) override { SetObject(v, TRule::Plain, p); }
    void VisitStringList(O, int, O v, P p) override { SetObject(v, TRule::Plain, p); }
    void VisitDico(O, int, O v, P p) override { SetObject(v, TRule::Reference, p); }
    void VisitFormationList(O, int, O v, P p) override { SetObject(v, TRule::Reference, p); }
    void VisitObject(O, int, O v, P p) override { SetObject(v, TRule::Reference, p); }

    void VisitExtra1(O, int, const void* v, X x) override { SetRaw(v, x); }
    void VisitExtra2(O o, int, O v, X x) override { CopyContent(o, v, x); }
    void VisitExtra3(O, int, const void* v, X x) override { SetRaw(v, x); }
    void VisitExtra4(O, int, O v, X x) override { SetPacket(v, x); }
    void VisitExtra5(O, int, TXalClassRef v, X x) override { SetRaw(&v, x); }
    void VisitExtra6(O, int, O v, X x) override { SetPacket(v, x); }
    void VisitExtra7(O, int, const void* v, X x) override { SetRaw(v, x); }
    void VisitExtra8(O o, int, O v, X x) override { CopyContent(o, v, x); }
    void VisitExtra9(O, int, const void* v, X x) override { SetRaw(v, x); }
    void VisitExtra10(O, int, const void* v, X x) override { SetRaw(v, x); }
    void VisitExtra11(O, int, uint32_t v, X x) override { SetRaw(&v, x); }
    void VisitExtra12(O, int, uint32_t v, X x) override { SetRaw(&v, x); }
    void VisitExtraVertex(O, int, const void* v, X x) override { SetRaw(v, x); }

    // The plain rule: nil stays nil, a named object is shared, any other is cloned.
    static TSuperXalObject* PlainCopy(TSuperXalObject* v);

protected:
    // The rule for references of the copier in use.
    virtual TSuperXalObject* CopyReference(TSuperXalObject* v) { return PlainCopy(v); }

    TSuperXalObject* FDestination = nullptr;

private:
    // How the copy of a referenced object is made for a property that owns its value: the rule
    // of the copier in use, the plain rule, or the same object.
    enum class TRule : uint8_t { Reference, Plain, Shared };
    void SetOrdinal(int64_t v, P p);
    // Stores the source's value `v`. A destination property that refers to its value gets the
    // same object (or the clone in progress of an object being cloned): nothing would own a copy.
    // One that owns its value gets an object of its own, copied by `rule` (a clone where that
    // would share `v`), and releases the one it held.
    void SetObject(TSuperXalObject* v, TRule rule, P p);
    const TXalExtraPropInfo* DestExtra(X x) const;
    void SetRaw(const void* v, X x);
    void SetExtraObject(TSuperXalObject* v, X x);
    void CopyContent(O source, TSuperXalObject* v, X x);
    void SetPacket(TSuperXalObject* v, X x);
};

class TPublishedPropertyCopier_WithCloning : public TPublishedPropertyCopier {
    XAL_CLASS(TPublishedPropertyCopier_WithCloning, TPublishedPropertyCopier)
public:
    void SetCloning(const std::vector<TSuperXalObject*>* toClone, bool cloneAll) {
        FToClone = toClone;
        FCloneAll = cloneAll;
    }

protected:
    TSuperXalObject* CopyReference(TSuperXalObject* v) override;

private:
    bool FCloneAll = false;
    const std::vector<TSuperXalObject*>* FToClone = nullptr;
};

void AssignPublished(const TSuperXalObject* source, TSuperXalObject* destination);
void AssignPublishedWithCloning(const TSuperXalObject* source, TSuperXalObject* destination,
                                const std::vector<TSuperXalObject*>* toClone, bool cloneAll);

// Installs Clone and CloneDeep of the root object and declares the lists' "ContentList";
// idempotent. Run at start-up before classes are registered.
void InstallPropertyCopier();
