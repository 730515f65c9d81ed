#pragma once
// Walking an object's published and extra properties with one visitor operation per kind,
// typed get and set by name that never throw, the property-by-property assigner, the
// collector of unnamed dependencies and the list of classes never streamed.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalTypeInfo.h"

class TNewList_Class;

// Releases what the published, writable object properties of every class of `o` declare they
// own (a value, a list or map with the items it owns) and leaves them nil. The root release
// runs it after the object's own ReleaseResources, so what a property declares it owns goes
// with its holder whether or not its class asks; a class may still release more, or release
// earlier (leaving the property nil). A read-only one stays its class's to release.
void XalReleaseAllOwnedProperties(TSuperXalObject* o);

// ---- containers the explorer tells apart ----
// The list and dictionary classes register themselves here (from their subsystem's class
// list), so the explorer needs no knowledge of them; order of the kinds is the order of tests.
enum class TXalContainerKind : uint8_t { IntegerList, SingleList, ObjectList, FormationList, StringList, Dico };
using TXalItemVisitFn = void (*)(TSuperXalObject* item, void* ctx);
// Calls `visit` for each object the container holds, in its order.
using TXalForEachItemFn = void (*)(TSuperXalObject* container, TXalItemVisitFn visit, void* ctx);
// A copy of the container for the copier (its items as the container's own Clone copies them).
using TXalContainerCloneFn = TSuperXalObject* (*)(const TSuperXalObject* container);
void XalRegisterContainerClass(TXalContainerKind kind, TXalClassRef cls, TXalForEachItemFn forEach,
                               TXalContainerCloneFn clone = nullptr);
// The kind of `o`'s class (first match in kind order, subclasses included); false when none.
bool XalContainerKindOf(const TSuperXalObject* o, TXalContainerKind& kind);
void XalForEachContainerItem(TSuperXalObject* container, TXalItemVisitFn visit, void* ctx);
TXalContainerCloneFn XalContainerCloneOf(const TSuperXalObject* o);

class TObjectPropertyExplorer : public TSuperXalObject {
    XAL_CLASS(TObjectPropertyExplorer, TSuperXalObject)
public:
    using P = const TXalPropInfo*;
    using X = const TXalExtraPropInfo*;
    using O = TSuperXalObject*;

    // Visits every stored published property, then the extras of the nearest type info.
    void Explore(O o);
    // Nothing for nil or an object already explored by this explorer.
    void ExploreOnce(O o);
    bool WasVisited(const TSuperXalObject* o) const { return FVisited.count(o) != 0; }

    // ---- visitor slots; all empty here ----
    virtual void VisitExtra7(O, int, const void* /*12 bytes*/, X) {}
    virtual void VisitExtra1(O, int, const void* /*12 bytes*/, X) {}
    virtual void VisitExtra2(O, int, O /*list*/, X) {}
    virtual void VisitExtra8(O, int, O /*string list*/, X) {}
    virtual void VisitExtra3(O, int, const void* /*64 bytes*/, X) {}
    virtual void VisitExtra4(O, int, O /*packet, freed after*/, X) {}
    virtual void VisitExtra6(O, int, O /*packet, freed after*/, X) {}
    virtual void VisitExtra5(O, int, TXalClassRef, X) {}
    virtual void VisitExtra9(O, int, const void* /*16 bytes*/, X) {}
    virtual void VisitExtra10(O, int, const void* /*16 bytes*/, X) {}
    virtual void VisitExtra11(O, int, uint32_t /*low three bytes*/, X) {}
    virtual void VisitExtra12(O, int, uint32_t, X) {}
    virtual void VisitExtraVertex(O, int, const void* /*32 bytes*/, X) {}
    virtual void VisitString(O, int, const std::string&, P) {}
    virtual void VisitInteger(O, int, int64_t, P) {}
    virtual void VisitInt64(O, int, int64_t, P) {}
    virtual void VisitChar(O, int, int64_t, P) {}
    virtual void VisitSet(O, int, int64_t, P) {}
    virtual void VisitEnumeration(O, int, int64_t, P) {}
    virtual void VisitBoolean(O, int, bool, P) {}
    virtual void VisitVariant(O, int, const TXalVariant&, P) {}
    virtual void VisitSingle(O, int, float, P) {}
    virtual void VisitDouble(O, int, double, P) {}
    virtual void VisitIntegerList(O, int, O, P) {}
    virtual void VisitSpecialObject(O, int, P) {}
    virtual void VisitSingleList(O, int, O, P) {}
    virtual void VisitObjectList(O, int, O, P) {}
    virtual void VisitStringList(O, int, O, P) {}
    virtual void VisitDico(O, int, O, P) {}
    virtual void VisitFormationList(O, int, O, P) {}
    virtual void VisitObject(O, int, O, P) {}

protected:
    void ExploreExtras(O o);
    std::unordered_set<const TSuperXalObject*> FVisited;
};

// ---- get and set by name; an absent property or one of another kind gives the neutral
// result and sets nothing ----
std::string GetStrPropByName(const TSuperXalObject* o, std::string_view name);
int64_t GetOrdPropByName(const TSuperXalObject* o, std::string_view name);      // integer, enumeration
double GetFloatPropByName(const TSuperXalObject* o, std::string_view name);
bool GetBoolPropByName(const TSuperXalObject* o, std::string_view name);
TSuperXalObject* GetObjPropByName(const TSuperXalObject* o, std::string_view name);
void SetStrPropByName(TSuperXalObject* o, std::string_view name, const std::string& v);
void SetOrdPropByName(TSuperXalObject* o, std::string_view name, int64_t v);    // integer, enumeration
void SetInt64PropByName(TSuperXalObject* o, std::string_view name, int64_t v);
void SetFloatPropByName(TSuperXalObject* o, std::string_view name, double v);
void SetBoolPropByName(TSuperXalObject* o, std::string_view name, int index);   // 0 False, 1 True
// Also refuses an object of a class the property does not take.
void SetObjPropByName(TSuperXalObject* o, std::string_view name, TSuperXalObject* v);
// By the variant's tag: integers as ordinals, floats, strings, Booleans; others set nothing.
void SetVariantPropByName(TSuperXalObject* o, std::string_view name, const TXalVariant& v);
// Any ordinal property given by its descriptor.
void AssignOrdProp(TSuperXalObject* o, const TXalPropInfo* p, int64_t v);

// Copies published properties by name from one object to another. Not a root object: one
// instance serves the program.
class TXalAutoAssigner {
public:
    using TOnAssigned = void (*)(const TXalPropInfo* p, void* ctx);
    virtual ~TXalAutoAssigner() = default;
    virtual void GetExcludedNames(std::vector<std::string>& names) const { names = {"Name"}; }
    virtual void AssignProperty(const TXalPropInfo* p);
    virtual void Assign(TSuperXalObject* destination, TSuperXalObject* source);
    void SetOnAssigned(TOnAssigned fn, void* ctx) { FOnAssigned = fn; FOnAssignedCtx = ctx; }

protected:
    TSuperXalObject* FDestination = nullptr;
    TSuperXalObject* FSource = nullptr;
    TOnAssigned FOnAssigned = nullptr;
    void* FOnAssignedCtx = nullptr;
};
TXalAutoAssigner& XalAutoAssigner();

// Classes whose instances are never saved as dependencies (mobiles and their kin).
class TNonStreambleClassList : public TSuperXalObjectSingleton {
    XAL_CLASS(TNonStreambleClassList, TSuperXalObjectSingleton)
public:
    TNonStreambleClassList();
    ~TNonStreambleClassList() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    int Add(TXalClassRef cls);
    void AddArray(const TXalClassRef* classes, int high);
    // True when `cls` is or inherits from a listed class.
    bool Contains(TXalClassRef cls) const;
    const TNewList_Class* Classes() const { return FClasses; }

private:
    TNewList_Class* FClasses = nullptr;
};
TNonStreambleClassList* NonStreambleClassList();
// True when the object's class is or inherits from a listed class.
bool IsNonStreamable(const TSuperXalObject* o);

// Collects, parent first, the unnamed streamable objects an object depends on.
class TObjectDependancyAnalysor : public TObjectPropertyExplorer {
    XAL_CLASS(TObjectDependancyAnalysor, TObjectPropertyExplorer)
public:
    void Reset() { FFound.clear(); }
    const std::vector<TSuperXalObject*>& Found() const { return FFound; }
    // Refuses nil, named and non-streamable objects; else appends.
    bool Collect(O o);

    void VisitObject(O, int, O v, P) override;
    void VisitObjectList(O, int, O list, P) override;
    void VisitExtra2(O, int, O list, X) override;
    void VisitDico(O, int, O dico, P) override;
    void VisitIntegerList(O, int, O v, P) override { Collect(v); }
    void VisitSingleList(O, int, O v, P) override { Collect(v); }
    void VisitStringList(O, int, O v, P) override { Collect(v); }

private:
    void VisitItems(O container);
    std::vector<TSuperXalObject*> FFound;
};
