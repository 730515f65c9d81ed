/*
 * Checks the effects that act through the main camera: centring it on units, dropping units at the
 * point it follows, changing its mover and setting its position and direction. The fixture builds
 * one navigator with two movers, the overhead one under test and a counting one that starts as
 * current, so a change of mover shows up as a change of pointer. Both movers are registered in the
 * object database, which lets effects loaded from text refer to them by name. The last test covers
 * the messages shown at load and the refusal to launch that follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../FixedPositions.h"
#include "../LaunchFixture.h"
#include "effects/camera/EffetCamera.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMover.h"
#include "render/scene/movers/CameraMovers.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"

// Hands out the units a test lists, in order.
class TCameraTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TCameraTestCibles, TCibleSelectionneur)
public:
    void SelectCibles(TMobile*, TContainerOrder*, TEffetContextParam*, TNewList* mobiles, TNewList* brains) override {
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<TunitBalise*> Units;
};
XAL_IMPLEMENT_CLASS(TCameraTestCibles)

// A mover that counts its restarts.
class TCameraTestMover : public TSuperCameraMover {
    XAL_CLASS(TCameraTestMover, TSuperCameraMover)
public:
    void Restart() override { ++Restarts; }
    int Restarts = 0;
};
XAL_IMPLEMENT_CLASS(TCameraTestMover)

// A floor that keeps points inside [0, 1000] on x and y.
class TCameraTestFloor : public TPlancher {
    XAL_CLASS(TCameraTestFloor, TPlancher)
public:
    TD3DVector ClampInside(const TD3DVector& p) const override {
        // Each axis is limited on its own: -5 becomes 0, 1234 becomes 1000 and 300 stays as it is.
        // The height passes through unchanged.
        auto clamp = [](float v) { return v < 0 ? 0.0f : (v > 1000 ? 1000.0f : v); };
        return {clamp(p.x), clamp(p.y), p.z};
    }
};
XAL_IMPLEMENT_CLASS(TCameraTestFloor)

namespace {

class CameraEffects : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // Broken objects are loaded on purpose. Answering Ignore keeps them, so a test can still
        // find them and try to run them.
        Dialogs.Headless.SetPolicyAnswer(platform::TDialogAnswer::Ignore);
        Nav = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{100, 100, 100}, TD3DVector{1, 0, 0},
                                                     TD3DVector{0, 0, 1}, 1.0f, 1000.0f, 0.5f, nullptr);
        Nav->MakeMainNavigator();
        Top = XalNew<TCameraMover3DVueDuDessus>();
        Top->CreateForNavigator(Nav);
        auto* property = XalNew<TCameraDynamicProperty>();
        // Differs from the starting DistanceZoom of 50, so a test can tell whether the default
        // zoom was applied or the old value left alone.
        property->ZoomDefaut = 700;
        Top->SetCameraDynamicProperty(property);
        Top->DistanceZoom = 50;
        Other = XalNew<TCameraTestMover>();
        Other->CreateForNavigator(Nav);
        Nav->SetCameraMover(Other);
        Db->AddObject("Top", Top);
        Db->AddObject("Other", Other);
    }
    void TearDown() override {
        // Units go before the effects and movers below are freed, and the database forgets the two
        // movers before their memory is released, so it keeps no pointer to a freed object.
        KillMapUnits();
        Collect();
        Db->ForgetObject(Top);
        Db->ForgetObject(Other);
        for (TSuperXalObject* o : Owned) XalFree(o);
        XalFree(Nav);  // first: it refers to its current mover
        XalFree(Top);
        XalFree(Other);
        LaunchFixture::TearDown();
    }
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    // Builds the full text of a load message, with the object's name and class on the first line
    // and the reason m after a CR LF. The comparison is exact, so the wording and the line break
    // both count.
    static std::string Box(const std::string& name, const std::string& cls, const std::string& m) {
        return "Erreur dans L'effet [" + name + "] de type [" + cls + "]\r\n" + m;
    }

    TSuperCameraNavigatorWithMover* Nav = nullptr;
    TCameraMover3DVueDuDessus* Top = nullptr;
    TCameraTestMover* Other = nullptr;
    std::vector<TSuperXalObject*> Owned;
};

}  // namespace

TEST_F(CameraEffects, PlaceCameraCentresOnTheUnitsAtTheDefaultZoom) {
    auto* sel = Own(XalNew<TCameraTestCibles>());
    auto* place = Own(XalNew<TEffet_PlaceCamera>());
    place->CibleParam = sel;
    place->CameraMover = Top;

    // An empty selection changes nothing.
    LaunchOnUnit(place, NewUnit());
    EXPECT_EQ(Nav->GetCameraMover(), Other);
    EXPECT_EQ(Top->DistanceZoom, 50);

    // The x values 0, 3 and 9 have the mean 4 but the midpoint 4.5, so the check on x tells an
    // average from the centre of a bounding box.
    for (float x : {0.0f, 3.0f, 9.0f}) sel->Units.push_back(NewUnit({x, 30, 6}));
    LaunchOnUnit(place, NewUnit());
    EXPECT_EQ(Nav->GetCameraMover(), Top);
    const TD3DVector followed = Top->GetFollowedPosition();
    EXPECT_FLOAT_EQ(followed.x, 4);
    EXPECT_FLOAT_EQ(followed.y, 30);
    EXPECT_FLOAT_EQ(followed.z, 6);
    EXPECT_EQ(Top->DistanceZoom, 700);
}

TEST_F(CameraEffects, PlaceUnitsFromCameraPutsThemOnTheFollowedPoint) {
    auto* sel = Own(XalNew<TCameraTestCibles>());
    sel->Units = {NewUnit({10, 10, 0}), NewUnit({500, 900, 0})};
    auto* floor = XalNew<TCameraTestFloor>();
    // The limits come from the floor a unit stands on, so each unit needs this floor before the
    // effect runs.
    for (TunitBalise* u : sel->Units) u->GetMobilePosition()->SetPlancher(floor);
    auto* drop = Own(XalNew<TEffet_PlaceUnitFromCamera>());
    drop->CibleParam = sel;
    drop->CameraMover = Top;
    // Outside the floor on both axes: 1234 and 2345 are each cut to 1000. The units start at
    // different places, so their meeting there is the effect's doing.
    Top->SetFollowedPosition({1234, 2345, 0});
    LaunchOnUnit(drop, NewUnit());
    // Both land on the same point, brought back onto their floor.
    for (TunitBalise* u : sel->Units) {
        TD3DVector p;
        u->GetPosition(p);
        EXPECT_FLOAT_EQ(p.x, 1000);
        EXPECT_FLOAT_EQ(p.y, 1000);
    }
    // The units still refer to this floor, so they are killed before it; the fixture's own
    // teardown would come too late for that order.
    KillMapUnits();
    floor->Kill();
    Collect();
}

TEST_F(CameraEffects, ChangeMoverAndScriptedPositionRestartTheMover) {
    Load("object Change : TEffet_ChangeCameraMover CameraMover = Top end\n");
    LaunchOnUnit(Find<TEffetDescriptor>("Change"), NewUnit());
    EXPECT_EQ(Nav->GetCameraMover(), Top);
    // Puts the counting mover back as current, because the scripted position restarts the
    // navigator's current mover and only this one keeps a count.
    Nav->SetCameraMover(Other);

    auto* fixed = Own(XalNew<TPositionFixe_CibleSelectionneur>());
    auto* set = Own(XalNew<TEffet_SetPositionOrientationCamera>());
    set->PositionParam = fixed;
    // Nothing selected: the camera stays.
    LaunchOnUnit(set, NewUnit());
    EXPECT_FLOAT_EQ(Nav->GetPosition().x, 100);
    EXPECT_EQ(Other->Restarts, 0);

    // Two positions are listed and the first one wins: the camera ends at (5, 6, 7) looking along
    // y, and the second entry would have put it at (50, 60, 70).
    AddFixedPosition(fixed->PositionList, {5, 6, 7}, {0, 1, 0});
    AddFixedPosition(fixed->PositionList, {50, 60, 70}, {1, 0, 0});
    LaunchOnUnit(set, NewUnit());
    const TD3DVector p = Nav->GetPosition();
    const TD3DVector d = Nav->GetDirection();
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 6);
    EXPECT_FLOAT_EQ(p.z, 7);
    EXPECT_NEAR(d.y, 1, 1e-5);
    EXPECT_EQ(Other->Restarts, 1);
    EXPECT_EQ(fixed->PositionList->GetCount(), 2) << "fixed positions stay the selector's";
}

TEST_F(CameraEffects, LoadChecksNameTheMissingOrMistypedParts) {
    Load("object NotAMover : TNationalite end\n"
         "object Sel : TPositionFixe_CibleSelectionneur end\n"
         "object PlaceNone : TEffet_PlaceCamera end\n"
         "object PlaceWrong : TEffet_PlaceCamera CameraMover = Other CibleParam = object : TCibleSelectionneur end end\n"
         "object DropNone : TEffet_PlaceUnitFromCamera CameraMover = Top end\n"
         "object ChangeNone : TEffet_ChangeCameraMover end\n"
         "object ChangeWrong : TEffet_ChangeCameraMover CameraMover = NotAMover end\n"
         "object SetNone : TEffet_SetPositionOrientationCamera end\n");
    // Messages come in the order of the objects in the text. PlaceNone gives two, mover first and
    // then target, so one missing part does not hide the other. PlaceWrong names a real mover of
    // the wrong class, since placing needs the overhead mover, whereas ChangeWrong fails because a
    // TNationalite is no camera mover at all.
    const std::vector<std::string> expected = {
        Box("PlaceNone", "TEffet_PlaceCamera", "CameraMover n'est pas defini."),
        Box("PlaceNone", "TEffet_PlaceCamera", "CibleParam n'est pas defini."),
        Box("PlaceWrong", "TEffet_PlaceCamera",
            "CameraMover n'est pas du bon type [TCameraTestMover] au lieu de TCameraMover3DVuDuDessus."),
        Box("DropNone", "TEffet_PlaceUnitFromCamera", "CibleParam n'est pas defini."),
        Box("ChangeNone", "TEffet_ChangeCameraMover", "CameraMover n'est pas defini."),
        Box("ChangeWrong", "TEffet_ChangeCameraMover",
            "CameraMover n'est pas du type TSuperCameraMover mais du type [TNationalite]"),
        Box("SetNone", "TEffet_SetPositionOrientationCamera", "PositionParam n'est pas defini."),
    };
    EXPECT_EQ(Shown(), expected);
    // Kept after Ignore, such an effect refuses to launch and does nothing when run anyway.
    auto* wrong = Find<TEffet_PlaceCamera>("PlaceWrong");
    EXPECT_FALSE(wrong->CanLaunch());
    EXPECT_FALSE(Find<TEffetDescriptor>("ChangeWrong")->CanLaunch());
    EXPECT_FALSE(Find<TEffetDescriptor>("SetNone")->CanLaunch());
    // Other was current before the launch and must still be, which shows that the mistyped mover
    // was not used.
    LaunchOnUnit(wrong, NewUnit());
    EXPECT_EQ(Nav->GetCameraMover(), Other);
}
