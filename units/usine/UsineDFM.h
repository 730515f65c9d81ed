#pragma once
// The unit factories file: four factories, each a list of entries; an entry names the unit
// types it creates and, optionally, the Shift key that creates its first type under the mouse.

#include <functional>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "world/units/UnitBaliseMinimal.h"

class TNationalite;
class TNewList;
class TPlancher;
class TTypeWarrior;
class TUsineDFMComponent;

// One unit type of an entry and the nationality whose camp gets the unit.
class TWarriorCollectionItem : public TSuperXalObject {
    XAL_CLASS(TWarriorCollectionItem, TSuperXalObject)
public:
    // Copies the type, its name and the nationality. A source without a type has its type
    // looked up by name among the loaded unit types ("TypeWarrior/" + name).
    void Assign(const TWarriorCollectionItem& source);
    // The type's QDL name, else the name carried.
    std::string TypeName() const;

    TTypeWarrior* TypeWarriorInstance = nullptr;
    TNationalite* Nationalite = nullptr;
    std::string TypeWarriorName;
};

class TUsineDFMComponent : public TSuperXalObject {
    XAL_CLASS(TUsineDFMComponent, TSuperXalObject)
public:
    void ReleaseResources() override;
    void Assign(const TUsineDFMComponent& source);
    TWarriorCollectionItem* FirstWarrior() const;

    TNewList* WarriorCollection = nullptr;  // of TWarriorCollectionItem, owned
};

class TUsineDFMComponentCollectionItem : public TSuperXalObject {
    XAL_CLASS(TUsineDFMComponentCollectionItem, TSuperXalObject)
public:
    void ReleaseResources() override;
    // A fresh component copied from the source's, and the source's values.
    void Assign(const TUsineDFMComponentCollectionItem& source);
    // The key letter: the first character of ToucheShift upper-cased; 0 when there is none.
    char KeyChar() const;
    // Nom, or the first unit type's QDL name when Nom is empty.
    std::string DisplayName() const;

    TUsineDFMComponent* DFMComponent = nullptr;  // owned
    float Multiplier = 1.0f;
    std::string Camp;
    std::string Nom;
    std::string ToucheShift;
};

class TUsineDFMComponentCollection : public TSuperXalObject {
    XAL_CLASS(TUsineDFMComponentCollection, TSuperXalObject)
public:
    void ReleaseResources() override;
    void Assign(const TUsineDFMComponentCollection& source);
    int Count() const;
    TUsineDFMComponentCollectionItem* Item(int index) const;

    TNewList* DFMCollection = nullptr;  // of TUsineDFMComponentCollectionItem, owned
};

// The factories: each class answers its own collection.
class TUsineDFM : public TUnitBaliseGeneric {
    XAL_CLASS(TUsineDFM, TUnitBaliseGeneric)
public:
    static constexpr int kCount = 4;
    // The collection of factory `index` (0 … 3); nil before CreateUsineCollections.
    static TUsineDFMComponentCollection* CollectionAt(int index);
    virtual int FactoryIndex() const { return 0; }
    TUsineDFMComponentCollection* GetCollection() const { return CollectionAt(FactoryIndex()); }
};
class TUsineDFM_01 : public TUsineDFM {
    XAL_CLASS(TUsineDFM_01, TUsineDFM)
public:
    int FactoryIndex() const override { return 0; }
};
class TUsineDFM_02 : public TUsineDFM {
    XAL_CLASS(TUsineDFM_02, TUsineDFM)
public:
    int FactoryIndex() const override { return 1; }
};
class TUsineDFM_03 : public TUsineDFM {
    XAL_CLASS(TUsineDFM_03, TUsineDFM)
public:
    int FactoryIndex() const override { return 2; }
};
class TUsineDFM_04 : public TUsineDFM {
    XAL_CLASS(TUsineDFM_04, TUsineDFM)
public:
    int FactoryIndex() const override { return 3; }
};

// Factory classes with their class names, in order.
class TUnitBaliseClassArray {
public:
    void Add(TXalClassRef cls);
    int Count() const { return static_cast<int>(FClasses.size()); }
    TXalClassRef At(int i) const { return FClasses[static_cast<size_t>(i)]; }
    const std::vector<std::string>& Names() const { return FNames; }

private:
    std::vector<TXalClassRef> FClasses;
    std::vector<std::string> FNames;
};

// The four empty collections (a second call keeps them).
void CreateUsineCollections();
// Frees the collections.
void ReleaseUsineCollections();
// Loads "Usine.qdl" of the data folder into the namespace "Usine" and copies
// "Usine/UsineDFM_01" … "_04" into the collections. False, with a debug message, without file.
bool LoadUsineDFM();
// Copies the loaded objects "Usine/UsineDFM_0n" into the collections (those missing are skipped).
void AssignLoadedUsineDFM();

// For every entry with a key, in factory then entry order: bind(factory index, key, name, entry index).
using TUnitCreationKeyBinder = std::function<void(int factory, char key, const std::string& name, int index)>;
void CreateUnitCreationKeys(const TUnitCreationKeyBinder& bind);

// The unit of entry `index` of factory `factory` near `point`: the camp of the entry's
// nationality, on `pickedFloor` (else the world's floor). Nil when the entry has no type, the
// point is off that floor or the unit could not stand there.
TunitBalise* CreateUnitForUsineEntry(int factory, int index, const TD3DVector& point, TPlancher* pickedFloor);
// The same at the point and floor picked under the mouse; nil when nothing is picked.
TunitBalise* CreateUnitUnderMouseForUsineEntry(int factory, int index);
