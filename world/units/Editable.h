#pragma once
// How the editor reaches what it can place, select, move, save or create: three interfaces the
// map's decors and markers, their save records and their unit types implement, and the lists
// that hold them. The editable list watches the objects behind its entries, so an object that
// dies drops out of every editor list.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TPlancher;

// A placed object the editor works on. The answers here are those of an object that allows
// nothing.
class IIEditable : public virtual IIXalUnknown {
public:
    virtual bool CanMove() { return false; }
    virtual void GetEditPosition(TD3DVector& out) { out = TD3DVector{0, 0, 0}; }
    // False when the point lies outside the object's floor.
    virtual bool SetEditPosition(const TD3DVector& p) { (void)p; return false; }
    virtual TPlancher* GetEditPlancher() { return nullptr; }
    virtual bool SetEditPlancher(TPlancher* floor) { (void)floor; return false; }
    // The floors the object carries (nil: none).
    virtual TNewList* GetCarriedPlanchers() { return nullptr; }
    virtual bool CanOrient() { return false; }
    virtual void GetEditOrientation(TD3DVector& out) { out = TD3DVector{1, 0, 0}; }
    virtual bool SetEditOrientation(const TD3DVector& v) { (void)v; return false; }
    virtual bool CanScale() { return false; }
    virtual void GetEditScale(TD3DVector& out) { out = TD3DVector{1, 1, 1}; }
    virtual bool SetEditScale(const TD3DVector& v) { (void)v; return false; }
    virtual std::string GetEditName() { return {}; }
    virtual void SetEditName(const std::string& name) { (void)name; }
    virtual void GetEditDescription(std::string& out) { out.clear(); }
    virtual void GetEditTypeName(std::string& out) { out.clear(); }
    virtual std::string GetEditDevName() { return {}; }
    virtual void SetEditDevName(const std::string& name) { (void)name; }
    // The editor layer, 0..9.
    virtual int32_t GetEditionCalque() { return 0; }
    virtual void SetEditSelected(bool on) { (void)on; }
    virtual bool IsEditSelected() { return false; }
    virtual void SetEditHighlighted(bool on) { (void)on; }
    virtual bool IsEditHighlighted() { return false; }
    // Plain integers the selection code and the panels set to a fresh stamp to compute set
    // differences in one walk.
    virtual int32_t GetEditStamp() { return 0; }
    virtual void SetEditStamp(int32_t stamp) { (void)stamp; }
    virtual int32_t GetEditStamp2() { return 0; }
    virtual void SetEditStamp2(int32_t stamp) { (void)stamp; }
    // Adds the object's save record once per stamp.
    virtual void CollectSaveRecords(int32_t stamp, TNewList* records) { (void)stamp, (void)records; }
    virtual void EditKill() {}
    virtual void SetEditHidden(bool hidden) { (void)hidden; }
};

// The save record of an editable object, rebuilt in stages.
class IIEditableSave : public virtual IIXalUnknown {
public:
    virtual void SetSavedPosition(const TD3DVector& p) { (void)p; }
    virtual void GetSavedPosition(TD3DVector& out) { out = TD3DVector{0, 0, 0}; }
    virtual void SetSavedOrientation(const TD3DVector& v) { (void)v; }
    virtual void GetSavedOrientation(TD3DVector& out) { out = TD3DVector{1, 0, 0}; }
    virtual void SetSavedScale(const TD3DVector& v) { (void)v; }
    virtual void GetSavedScale(TD3DVector& out) { out = TD3DVector{1, 1, 1}; }
    virtual void RenewUnitID() {}
    virtual void RenewDevName() {}
    virtual void ResolveObject() {}
    virtual void LinkReferences() {}
    // The rebuilt object's interface; the record then forgets the object.
    virtual IIEditable* GetEditable() { return nullptr; }
    virtual std::string GetModelName() { return {}; }
};

// A unit type that creates editable objects.
class IIEditableKreator : public virtual IIXalUnknown {
public:
    virtual void GetEditCategory(std::string& out) { out.clear(); }
    virtual void GetEditShortName(std::string& out) { out.clear(); }
    virtual void GetEditClassement(std::string& out) { out.clear(); }
    // Nil when the point lies outside the world; the world's floor when none is given.
    virtual IIEditable* CreateEditable(const TD3DVector& point, const TD3DVector& orientation,
                                       const TD3DVector& scale, int32_t campId, TPlancher* floor) {
        (void)point, (void)orientation, (void)scale, (void)campId, (void)floor;
        return nullptr;
    }
};

class TunitBalise;

// A map marker the map realises into the object it stands for; a network mirror realises nothing.
class IIXalRealisable : public virtual IIXalUnknown {
public:
    virtual TunitBalise* Realise() = 0;
};

// A decor's height above its floor.
class IIXalDecorsAltitude : public virtual IIXalUnknown {
public:
    virtual float GetDecorsAltitude() = 0;
    virtual void SetDecorsAltitude(float altitude) = 0;
};

// An editor layer as read from data: anything outside 0..9 is layer 0.
inline int32_t EditionCalqueInRange(int32_t layer) { return layer >= 0 && layer <= 9 ? layer : 0; }

class TNewListIIEditable;

// The objects behind a TNewListIIEditable's entries: one of them dying blanks its entries.
class TIIEditableFormationList_ForNewListIIEditable : public TFormationListBase {
    XAL_CLASS(TIIEditableFormationList_ForNewListIIEditable, TFormationListBase)
public:
    void OnRemove(TKillableXalObject* member) override;
    TNewListIIEditable* Owner = nullptr;
};

// A list of editable objects. Entries hold the objects behind the interfaces (a blanked entry
// holds nil); an object that dies blanks its entries and sets HasHoles, or, with ClearOnDeath,
// empties the whole list.
class TNewListIIEditable : public TNewList {
    XAL_CLASS(TNewListIIEditable, TNewList)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Nil for a blanked entry or an index out of range.
    IIEditable* GetEditable(int index) const;
    void GetItem(int index, IIEditable*& out) const { out = GetEditable(index); }
    // The entries not blanked, in order, copied: the caller may change the list while it walks them.
    std::vector<IIEditable*> Editables() const;
    // Appends the entry (again when already present); the object joins the mirror once.
    void Add(IIEditable* editable);
    void AddIfAbsent(IIEditable* editable);
    bool Contains(IIEditable* editable) const { return IndexOfEditable(editable) >= 0; }
    int IndexOfEditable(IIEditable* editable) const;
    // The first entry of it deleted; its object leaves the mirror with its last entry.
    void Remove(IIEditable* editable);
    // Deletes the entry at i (the mirror keeps the object while another entry holds it).
    void DeleteAt(int i);
    void Clear() override;
    // Entries that are not blanked.
    int CountValid() const;

    bool HasHoles = false;
    bool ClearOnDeath = false;
    TIIEditableFormationList_ForNewListIIEditable* Mirror() const { return FMirror; }

private:
    friend class TIIEditableFormationList_ForNewListIIEditable;
    void ObjectDied(TKillableXalObject* object);
    TIIEditableFormationList_ForNewListIIEditable* FMirror = nullptr;
};

// Plain lists of save records and of creators (entries hold the objects behind them).
class TNewListIIEditableSave : public TNewList {
    XAL_CLASS(TNewListIIEditableSave, TNewList)
public:
    IIEditableSave* GetEditableSave(int index) const;
};

class TNewListIIEditableKreator : public TNewList {
    XAL_CLASS(TNewListIIEditableKreator, TNewList)
public:
    IIEditableKreator* GetKreator(int index) const;
};

// Appends the object behind `item` to a list of save records or creators.
void AddIIEditable(TNewList* list, IIXalUnknown* item);
