#pragma once
// Camps (teams of units with their friendship and alliance tables), nationalities, the weak
// unit lists that selections, targets and groups use, the colour pool camps take their
// colours from, the AI options and the name-and-value text item.

#include <cstdint>
#include <string>

#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;
class TunitBalise;
class TKillableXalObjectWithData;
class TQuadTreeHead;
class TQuadTreeEventHandler;

// The tables hold this many camps (numbers 0 to 50).
inline constexpr int kMaxCamps = 51;

class TNationalite : public TSuperXalObject {
    XAL_CLASS(TNationalite, TSuperXalObject)
public:
    std::string Nom;
};

class TCamp : public TSuperXalObject {
    XAL_CLASS(TCamp, TSuperXalObject)
public:
    // The data companion, the loaded mark (a load's construction), the number (not a load's:
    // a loaded camp takes its number after loading).
    void AfterConstruction() override;
    // Numbered, then its quadtrees with its delays.
    void XalLoaded() override;
    // Companion and Camp2 go, the camp leaves the list and gives its colour back.
    void ReleaseResources() override;

    // A camp of class T (a TCamp class) with its name and colour, numbered in the camp list.
    template <class T = TCamp> static T* CreateNamed(const std::string& name, uint32_t color) {
        T* c = XalNew<T>();
        c->Nom = name;
        c->FColor = color;
        return c;
    }

    // Keeps the five forget delays and the shots delay and makes the six perception trees
    // (those of an earlier call go).
    void CreateQuadTrees(int enemies, int enemyZones, int combat, int alarm, int vision);
    void ClearQuadTrees();
    void FreeQuadTrees();

    // True when every pair is friendly (AI option), for nil or the neutral camp, for a camp
    // with itself, else the friendship table.
    static bool AreFriends(const TCamp* a, const TCamp* b);
    static bool AreAllied(const TCamp* a, const TCamp* b);
    static void SetAllied(const TCamp* a, const TCamp* b, bool allied);
    // Friends: both camps exist and share a non-zero team number.
    static void RebuildFriendTable();
    static TCamp* GetCampByNumero(int n);
    // A new empty camp list; both tables back to the identity.
    static void InitCamps();
    static void ClearAllCampQuadTrees();

    int GetNumero() const { return FNumero; }
    void SetNumero(int n) { FNumero = n; }
    uint32_t GetColor() const { return FColor; }
    void SetColor(uint32_t c) { FColor = c; }
    TNationalite* GetNationalite() const { return FNationalite; }
    void SetNationalite(TNationalite* n) { FNationalite = n; }
    int GetTeamNumber() const { return FTeamNumber; }
    void SetTeamNumber(int n);
    TSuperXalObject* GetCamp2() const { return FCamp2; }
    void SetCamp2(TSuperXalObject* o);
    TKillableXalObjectWithData* GetDataCompanion() const { return FDataCompanion; }
    bool IsLoadedFromData() const { return FLoaded; }
    int GetShotsDelay() const { return FShotsDelay; }
    TQuadTreeHead* GetShotsQuadTree() const { return FShots; }
    TQuadTreeHead* GetEnnemyQuadTree() const { return FEnnemy; }
    TQuadTreeHead* GetEnnemyZoneQuadTree() const { return FEnnemyZone; }
    TQuadTreeHead* GetVisionQuadTree() const { return FVision; }
    TQuadTreeHead* GetAlarmQuadTree() const { return FAlarm; }
    TQuadTreeHead* GetCombatQuadTree() const { return FCombat; }
    // The vision tree's handler: the camp's until the tree takes it after loading.
    TQuadTreeEventHandler* GetVisionHandler() const { return FVisionHandler; }
    void SetVisionHandler(TQuadTreeEventHandler* h);
    // Gives the vision tree a handler now (the trees stand already), the camp's as after loading.
    void InstallVisionHandler(TQuadTreeEventHandler* h);

    std::string Nom;
    int DelaiEnnemyQuadTree = 0;
    int DelaiEnnemyZoneQuadTree = 0;
    int DelaiVisionQuadTree = 0;
    int DelaiAlarmQuadTree = 0;
    int DelaiCombatQuadTree = 0;

protected:
    // The index at which the camp joins the camp list.
    void JoinCampList();

    int FNumero = -1;
    uint32_t FColor = 0;
    TNationalite* FNationalite = nullptr;
    int FTeamNumber = 0;
    TSuperXalObject* FCamp2 = nullptr;
    TKillableXalObjectWithData* FDataCompanion = nullptr;
    bool FLoaded = false;
    int FShotsDelay = 10;
    TQuadTreeHead* FShots = nullptr;
    TQuadTreeHead* FEnnemy = nullptr;
    TQuadTreeHead* FEnnemyZone = nullptr;
    TQuadTreeHead* FVision = nullptr;
    TQuadTreeHead* FAlarm = nullptr;
    TQuadTreeHead* FCombat = nullptr;
    TQuadTreeEventHandler* FVisionHandler = nullptr;
};

// A friend of everybody.
class TCampNeutre : public TCamp {
    XAL_CLASS(TCampNeutre, TCamp)
};

// Unit markers held weakly: a killed unit leaves every list at once.
class TFormationList : public TFormationListBase {
    XAL_CLASS(TFormationList, TFormationListBase)
public:
    TXalClassRef MemberClass() const override;
    virtual TunitBalise* GetCurrentUnit() const;

    // A member drawn uniformly; nil for an empty list.
    TunitBalise* GetRandomUnit();
    // The member nearest to the point by the fast horizontal distance; ties keep the earlier.
    // Nil for an empty list.
    TunitBalise* GetNearestUnit(const TD3DVector& point);
    // The mean of the members' positions; the origin for an empty list.
    void GetBarycentre(TD3DVector& out);
    TunitBalise* GetUnitAt(int i);
};

// A weak reference to at most one unit.
class TFormationList_OneUnitBalise : public TFormationList {
    XAL_CLASS(TFormationList_OneUnitBalise, TFormationList)
public:
    // The held unit; nil when none or while it is being killed.
    TunitBalise* GetUnitBalise() const;
    void SetUnitBalise(TunitBalise* unit);
    void OnRemove(TKillableXalObject* member) override;
    void OnKill() override;

private:
    TunitBalise* FUnit = nullptr;
};

// The colours camps take: the free ones (published) and those in use.
class TColorManager : public TSuperXalObject {
    XAL_CLASS(TColorManager, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // 0 when no colour is free; else a free colour drawn uniformly, now in use.
    uint32_t TakeRandomColor();
    // The first colour in use with that value is free again.
    void ReleaseColor(uint32_t color);
    // A free colour (owned by the list).
    void AddFreeColor(uint32_t color);
    int CountFree() const;
    int CountUsed() const;

    TNewList* GetColorList() const { return FColorList; }
    void SetColorList(TNewList* list);

private:
    TNewList* FColorList = nullptr;
    TNewList* FUsedList = nullptr;
};

// Loads the namespace "Color" from the file and answers "Color/ColorManager", which camps then
// give their colours back to (nil when the file holds none).
TColorManager* LoadColorManager(const std::string& file);
TColorManager* GetColorManager();
void SetColorManager(TColorManager* manager);

// The AI options, registered as "System/Options/OptionIA".
class TOptionIA : public TSuperXalObjectSingleton {
    XAL_CLASS(TOptionIA, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    bool ArretDeJeu = false;
    bool ModeAllFriend = false;
};
TOptionIA* GetOptionIA();

// "name:value" in one text.
class TTextItem : public TSuperXalObject {
    XAL_CLASS(TTextItem, TSuperXalObject)
public:
    std::string Text;
    std::string GetPropertyName() const;
    std::string GetPropertyValue() const;
};
