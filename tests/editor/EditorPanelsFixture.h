/*
 * Gives a panel test a world with ready types, a selection handler, a visible form and a random
 * generator whose draws the test chooses. A test places objects with Decor and Marker, picks them
 * with Select, and passes each panel it builds to Keep so that TearDown frees it. The panels and
 * the handler are freed while the units are still alive, and the units are killed before the
 * savers go. At, ScaleOf and Heading read an object through its editing interface, so they serve
 * decors and markers alike.
 */
#pragma once
// The ground of the editor panels' tests: the units' flat world with two decor types ("Statue"
// and "Arbre") and a marker type that save themselves, the editor's selection handler (no
// camera: the panels select in batches), and a form whose groups the panels build into.

#include <cmath>
#include <string>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "platform/Random.h"
#include "platform/forms/Form.h"
#include "platform/forms/Views.h"
#include "tests/units/UnitsFixture.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/decors/Vignette.h"
#include "units/records/MapRecords.h"
#include "units/records/SaveKardun.h"
#include "world/units/Editable.h"

// Draws `Value` every time (clamped to the range).
class TFixedRandomForPanels : public TXalRandomGenerator {
public:
    // With range 5, a Value of 3 gives 3 and a Value of 9 gives 4, the last index. A range of zero
    // or less gives 0, so an empty list does not lead to a negative result.
    int32_t Next(int32_t range) override { return range <= 0 ? 0 : (Value < range ? Value : range - 1); }
    int32_t Value = 0;
};

class EditorPanelsFixture : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        // The savers come before the types, which look theirs up by name.
        CreateMapObjectSavers();
        Statue = DecorType("TypeWarrior/Decors/Statue");
        Arbre = DecorType("TypeWarrior/Decors/Arbre");
        Repere = XalNew<TTypeWarriorVignette>();
        Repere->WarriorKreator = TWarriorKreator::FindKreatorByName("WKVignetteRepere");
        Repere->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorVignette");
        Register(Repere, "TypeWarrior/Vignette/Repere");
        Handler = TRectangleSelectionHandler_TournamentEditor::CreateEditor(nullptr, nullptr, nullptr);
        // The generator is shared by the whole program, so the one it replaces is remembered and
        // put back in TearDown.
        PreviousRandom = SetXalRandomGenerator(&Random);
        Form.Show();
    }
    void TearDown() override {
        // Random is a member of this fixture. It is taken out of use before anything else goes, so
        // the program is not left pointing at it once the test object is destroyed.
        SetXalRandomGenerator(PreviousRandom);
        for (TSuperXalObject* p : Panels) XalFree(p);
        XalFree(Handler);
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        FreeSaveKardun();
        FreeMapObjectSavers();
        UnitsFixture::TearDown();
    }
    void Register(TSuperXalObject* o, const char* name) {
        XalRegisterInQDLDatabase(o, name);
        Owned.push_back(o);
    }
    TTypeWarriorDecors* DecorType(const char* name) {
        auto* t = XalNew<TTypeWarriorDecors>();
        t->WarriorKreator = TWarriorKreator::FindKreatorByName("WK_UnitBaliseDecorsASE");
        t->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorDecors");
        Register(t, name);
        return t;
    }
    TUnitBaliseDecorsASE* Decor(TTypeWarriorDecors* type, float x, float y, float altitude = 0) {
        auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(type->CreateUnit({x, y, 0}, Floor(), nullptr, nullptr));
        // EXPECT is used because ASSERT cannot return from a function that gives a value. A failed
        // creation is reported and null still reaches the caller.
        EXPECT_NE(d, nullptr);
        // An altitude of 0 means that SetDecorsAltitude is not called and the decor stays as it
        // was created.
        if (d && altitude != 0) d->SetDecorsAltitude(altitude);
        return d;
    }
    TVignette* Marker(float x, float y) {
        auto* m = dynamic_cast<TVignette*>(Repere->CreateUnit({x, y, 0}, Floor(), nullptr, Rouge));
        EXPECT_NE(m, nullptr);
        return m;
    }
    // The batch replaces the selection as a whole, so an empty list leaves nothing selected.
    void Select(const std::vector<IIEditable*>& objects) {
        Handler->BeginBatch();
        for (IIEditable* e : objects) Handler->AddSelected(e);
        Handler->EndBatch();
    }
    std::vector<IIEditable*> Selected() const { return Handler->GetSelection()->Editables(); }
    // The live decors of the world, in creation order.
    static std::vector<TUnitBaliseDecorsASE*> LiveDecors() {
        std::vector<TUnitBaliseDecorsASE*> out;
        for (TunitBalise* u : LiveUnitsSnapshot())
            if (auto* d = dynamic_cast<TUnitBaliseDecorsASE*>(u)) out.push_back(d);
        return out;
    }
    static TD3DVector At(IIEditable* e) {
        TD3DVector p{};
        e->GetEditPosition(p);
        return p;
    }
    static TD3DVector ScaleOf(IIEditable* e) {
        TD3DVector s{};
        e->GetEditScale(s);
        return s;
    }
    static int Heading(IIEditable* e) {
        TD3DVector o{};
        e->GetEditOrientation(o);
        // Rounding comes before wrapping: 359.6 becomes 360 first, and Wrap then brings the full
        // turn back into its range.
        return TListVectDeg::Wrap(int(std::lround(VecHeadingDeg(o))));
    }
    // Returns the panel with its own type, so a test can create it and keep it in one expression.
    // A kept panel must not be freed by the test as well.
    template <class T> T* Keep(T* panel) {
        Panels.push_back(panel);
        return panel;
    }

    TTypeWarriorDecors* Statue = nullptr;
    TTypeWarriorDecors* Arbre = nullptr;
    TTypeWarriorVignette* Repere = nullptr;
    TRectangleSelectionHandler_TournamentEditor* Handler = nullptr;
    platform::forms::TForm Form{"TournamentEditorTest", "Tournament Editor"};
    TFixedRandomForPanels Random;
    TXalRandomGenerator* PreviousRandom = nullptr;
    std::vector<TSuperXalObject*> Panels;
};
