/*
 * Sets up named camps and object savers on the flat world, then lets a test make types and place
 * units of them on numbered layers. A type has to be made first, through DecorsType or
 * VignetteType, because Decor and Marker create their unit from the type they are given. Types are
 * registered by name and kept in Owned, while the placed units are killed in TearDown. Hidden, At
 * and LiveEditables read the resulting state back from the live units.
 */
#pragma once
// The units' flat world with the map-object savers, and decor and marker types to place: the
// ground of the editor's file and layer tests.
#include <string>

#include "foundation/object/QDLDatabaseHook.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "tests/units/UnitsFixture.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/mobiles/MobilePosition.h"

class EditorMapObjectsFixture : public UnitsFixture {
protected:
    // The savers are created before a test can ask for a type, since both type helpers look their
    // saver up in the database by name.
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateMapObjectSavers();
        // As the game's camps are: named, so that records name them rather than copy them.
        XalRegisterInQDLDatabase(Rouge, "Camp/Rouge");
        XalRegisterInQDLDatabase(Bleu, "Camp/Bleu");
    }
    void TearDown() override {
        // The camps leave the database before the base fixture is torn down. The IsRegistered
        // check lets a test forget a camp itself.
        for (TCamp* c : {Rouge, Bleu})
            if (Db->IsRegistered(c)) Db->ForgetObject(c);
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        FreeSaveKardun();
        FreeLoadObjets3D();
        FreeMapObjectSavers();
        // The file panel makes the program's saver when none runs: it goes with the test.
        if (TQDLDatabase_Save* saver = TQDLDatabase_Save::Global()) XalFree(saver);
        UnitsFixture::TearDown();
    }

    TTypeWarriorDecors* DecorsType(const std::string& name, const std::string& categorie = {}) {
        auto* t = XalNew<TTypeWarriorDecors>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
        t->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorDecors");
        t->Categorie = categorie;
        // The name "Arbre" is registered as "TypeWarrior/Decors/Arbre", so a test uses each name
        // once per kind of type.
        XalRegisterInQDLDatabase(t, "TypeWarrior/Decors/" + name);
        Owned.push_back(t);
        return t;
    }
    TTypeWarriorVignette* VignetteType(const char* kreator, const std::string& name) {
        auto* t = XalNew<TTypeWarriorVignette>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName(kreator);
        t->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorVignette");
        XalRegisterInQDLDatabase(t, "TypeWarrior/Vignette/" + name);
        auto* d = XalNew<TVignetteDescriptor>();
        d->Description = name;
        t->VignetteDescriptor = d;
        // The descriptor is a separate object that the type points to, so both are put in Owned.
        Owned.push_back(d);
        Owned.push_back(t);
        return t;
    }
    TUnitBaliseDecorsASE* Decor(TTypeWarrior* type, const std::string& name, int32_t layer = 0,
                                const TD3DVector& at = {2000, 2000, 0}) {
        // The cast gives null when the type creates another class of unit, and the caller then
        // gets null before any field is touched.
        auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(type->CreateUnit(at, Floor(), nullptr, nullptr));
        if (!d) return nullptr;
        d->SetEditName(name);
        d->EditionCalque = layer;
        return d;
    }
    template <class T = TVignette>
    T* Marker(TTypeWarrior* type, const std::string& name, int32_t layer = 0, const TD3DVector& at = {3000, 3000, 0}) {
        // T narrows the result: asking for TVignetteGroup from a type that creates another
        // vignette gives null. Markers belong to Bleu, while decors are placed with no camp.
        auto* m = dynamic_cast<T*>(type->CreateUnit(at, Floor(), nullptr, Bleu));
        if (!m) return nullptr;
        m->SetEditName(name);
        m->EditionCalque = layer;
        return m;
    }
    // A unit without a mobile position counts as not hidden, so a false answer alone does not
    // prove that it is shown.
    static bool Hidden(TunitBalise* u) { return u->GetMobilePosition() && u->GetMobilePosition()->IsHidden(); }
    static TD3DVector At(TunitBalise* u) {
        TD3DVector p{};
        u->GetPosition(p);
        return p;
    }
    // The live editable units, by edit name.
    static std::vector<IIEditable*> LiveEditables() {
        std::vector<IIEditable*> out;
        for (TunitBalise* u : LiveUnitsSnapshot())
            if (auto* e = dynamic_cast<IIEditable*>(u)) out.push_back(e);
        return out;
    }
};
