// The order-click feedback: each click marker answers its effect's launcher once the click
// effects are loaded; an effect the data lacks gives no launcher and says so. The developer
// tools' debug action switches the unit debugging flags.
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/markers/ClickEffects.h"
#include "units/markers/DebugAction.h"
#include "effects/descriptors/Launchers.h"
#include "world/WorldImports.h"
#include "world/cohort/UnitBaliseClick.h"

namespace {

class ClickEffectsTest : public UnitsFixture {
protected:
    // The markers reach the click effects through the world's import, as the program fills it.
    void SetUp() override {
        UnitsFixture::SetUp();
        WorldImports().ClickEffetLauncher = &GetClickEffetLauncher;
    }
    void TearDown() override {
        ReleaseClickEffects();
        WorldImports().ClickEffetLauncher = nullptr;
        UnitsFixture::TearDown();
    }
    TEffetDescriptor* Effet(const char* name) {
        auto* e = XalNew<TEffetDescriptorAction>();
        Db->AddObject(std::string("EffetClick/") + name, e);
        Owned.push_back(e);
        return e;
    }
    template <class T> TSuperXalObject* LauncherOf() {
        return TUnitBaliseClick::CreateAtClick<T>({100, 100, 0}, Rouge, Floor())->GetEffetLauncher();
    }
    static TEffetDescriptor* EffetOf(TSuperXalObject* launcher) {
        auto* l = dynamic_cast<TLauncher_EffetQDL*>(launcher);
        return l ? l->GetEffet() : nullptr;
    }
};

TEST_F(ClickEffectsTest, EachMarkerAnswersItsOwnEffectAndAMissingOneNone) {
    TEffetDescriptor* mvt = Effet("EffetMouvement");
    TEffetDescriptor* mvtForce = Effet("EffetMouvementForce");
    TEffetDescriptor* attaque = Effet("EffetAttaque");
    TEffetDescriptor* attaqueForceOnCible = Effet("EffetAttaqueForce_OnCible");
    TEffetDescriptor* utiliseOnCible = Effet("EffetUtilise_OnCible");
    TEffetDescriptor* debug = Effet("EffetDebug");
    // Not an effect: as good as missing.
    auto* notEffet = XalNew<TSoldatCarac>();
    Db->AddObject("EffetClick/EffetDebug2", notEffet);
    Owned.push_back(notEffet);

    EXPECT_EQ(LauncherOf<TUnitOKOrderMvt>(), nullptr) << "nothing before the effects are loaded";
    LoadClickEffects("EffetClick", {});

    struct Row {
        const char* marker;
        TSuperXalObject* launcher;
        TEffetDescriptor* effet;
    };
    const Row rows[] = {
        {"Mvt", LauncherOf<TUnitOKOrderMvt>(), mvt},
        {"MvtForce", LauncherOf<TUnitOKOrderMvtForce>(), mvtForce},
        {"Attaque", LauncherOf<TUnitOKOrderAttaque>(), attaque},
        {"AttaqueForcee", LauncherOf<TUnitOKOrderAttaqueForcee>(), nullptr},
        {"AttaqueForcee_OnCible", LauncherOf<TUnitOKOrderAttaqueForcee_OnCible>(), attaqueForceOnCible},
        {"Utilise_OnCible", LauncherOf<TUnitOKOrderUtilise_OnCible>(), utiliseOnCible},
        {"Debug", LauncherOf<TUnitOKOrderDebug>(), debug},
        {"Debug2", LauncherOf<TUnitOKOrderDebug2>(), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.marker);
        if (r.effet) EXPECT_EQ(EffetOf(r.launcher), r.effet);
        else EXPECT_EQ(r.launcher, nullptr);
    }
    // The two kept without a marker class, both missing here.
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Utilise), nullptr);
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Attaque_OnCible), nullptr);
    for (const char* missing : {"EffetClick/EffetAttaqueForce", "EffetClick/EffetDebug2", "EffetClick/EffetUtilise",
                                "EffetClick/EffetAttaque_OnCible"})
        EXPECT_EQ(DebugCount(missing), 1) << missing;
    EXPECT_EQ(DebugCount("no effect"), 4);

    // Loaded once: a later call neither replaces the launchers nor says anything again.
    TSuperXalObject* first = GetClickEffetLauncher(TClickEffect::Mouvement);
    LoadClickEffects("EffetClick", {});
    EXPECT_EQ(GetClickEffetLauncher(TClickEffect::Mouvement), first);
    EXPECT_EQ(DebugCount("no effect"), 4);

    ReleaseClickEffects();
    EXPECT_EQ(LauncherOf<TUnitOKOrderMvt>(), nullptr) << "the launchers are gone";
}

TEST_F(ClickEffectsTest, TheDebugActionIsFiledOnceAndSwitchesTheFlags) {
    CreateDebugAction();
    auto* action = dynamic_cast<TDebugAction*>(Db->FindObject("DebugAction"));
    ASSERT_NE(action, nullptr);
    CreateDebugAction();
    EXPECT_EQ(Db->FindObject("DebugAction"), action);

    action->SetDebugScanner(true);
    EXPECT_TRUE(Flags->FDebugScanner);
    action->SetDebugSelectedUnit(true);
    EXPECT_TRUE(Flags->FDebugSelectedUnit);
    EXPECT_TRUE(action->GetDebugSelectedUnit());
    action->SetDebugSelectedUnit(false);
    EXPECT_FALSE(Flags->FDebugSelectedUnit);
    EXPECT_EQ(action->GetCurrentDecision(), "");
    EXPECT_EQ(action->GetCurrentChemin(), "");
    EXPECT_EQ(action->GetCurrentOrderInterfaceParam(), "");
    XalFreeAndNil(UnitsContext().DebugAction);
}

}  // namespace
