// The graphic characteristics' contract: preparing once, building a tree of children.
#include <gtest/gtest.h>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "effects/conditions/Condition.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// Counts its preparations and builds a plain son.
class TGraphicCaracCounting : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracCounting, TGraphicCaracAutoBuild)
public:
    // Counts the calls that get this far. A Prepared of 1 after several EnsurePrepared calls
    // therefore shows that the repeats were stopped before reaching this override.
    void Prepare() override {
        ++Prepared;
        TGraphicCaracAutoBuild::Prepare();
    }
    // The son goes directly under the parent handed in, so a test can read from its father where
    // BuildMobile placed it in the tree.
    TMobile* CreateMobile(TMobile* parent) override { return parent->CreateSon<TMobileSon>(); }
    int Prepared = 0;
};

class GraphicCaracTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        FFlags = XalNew<TCFFlags>();
    }
    void TearDown() override {
        XalFree(FFlags);
        // The tests end with Kill on their position and never free it, so the collector is stepped
        // here, while its singletons still exist.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static TMobilePosition3DIndependant* NewPosition() {
        auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
        pos->UpdateVisibility();
        return pos;
    }
    static TMobile* FirstSon(TMobile* m) {
        // A mobile without sons gives null; the count is tested first so that the list is not read
        // for such a mobile.
        return m->CountSons() ? dynamic_cast<TMobile*>(m->GetSons()->Head()) : nullptr;
    }
    TCFFlags* FFlags = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TGraphicCaracCounting)

namespace {
// An item put in a list the way a load fills it: the list owns it.
void AddOwned(TNewList* list, TSuperXalObject* item) {
    list->Add(item);
    // The tests free only the carac or descriptor at the top and keep no other hold on the item,
    // so its release depends on this adoption.
    list->AdoptItem(item);
}
}  // namespace
XAL_MARK_INTERNAL(TGraphicCaracCounting)

TEST_F(GraphicCaracTest, APreBuildMakesTheCaracsChildAGrandchildWithItsListUnderIt) {
    auto* carac = XalNew<TGraphicCaracCounting>();
    carac->PreGraphicAutoBuild = XalNew<TGraphicCaracCounting>();
    carac->GraphicCaracAutoBuildList = XalNew<TNewList>();
    AddOwned(carac->GraphicCaracAutoBuildList, XalNew<TGraphicCaracCounting>());
    AddOwned(carac->GraphicCaracAutoBuildList, XalNew<TGraphicCaracCounting>());
    auto* pos = NewPosition();
    TMobile* built = carac->BuildMobile(pos);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(pos->CountSons(), 1);
    // The tree is position, then pre-build son, then the carac's own son, then the two list sons.
    // BuildMobile returns the third level, not the position's direct son, so the pre-build son has
    // to be fetched from the position.
    TMobile* pre = FirstSon(pos);
    EXPECT_EQ(built->GetFather(), pre);
    EXPECT_EQ(built->CountSons(), 2);
    pos->Kill();
    XalFree(carac);  // frees the anonymous pre-build and list items with it
}

TEST_F(GraphicCaracTest, ADescriptorPreparesAtOnceUnlessTexturesLoadLazily) {
    for (bool lazy : {false, true}) {
        // Set before SetTypeWarrior, the call that reads the choice: with false both caracs are at
        // 1 right after it, with true both are still at 0.
        FFlags->FTextureLazy = lazy;
        auto* descriptor = XalNew<TGraphicDescriptor>();
        auto* main = XalNew<TGraphicCaracCounting>();
        auto* child = XalNew<TGraphicCaracCounting>();
        descriptor->GraphicCarac = main;
        AddOwned(descriptor->GraphicCaracAutoBuildList, child);
        // Preparation does not depend on having a type: null is accepted and the main carac and
        // the listed one are still prepared.
        descriptor->SetTypeWarrior(nullptr);
        EXPECT_EQ(main->Prepared, lazy ? 0 : 1) << lazy;
        EXPECT_EQ(child->Prepared, lazy ? 0 : 1) << lazy;
        child->EnsurePrepared();
        // In the lazy round the first call prepares and this one does nothing; in the other round
        // both do nothing. The count is 1 either way.
        child->EnsurePrepared();
        EXPECT_EQ(child->Prepared, 1) << "prepares once";
        EXPECT_EQ(descriptor->FindAdditionalGraphicData(3), nullptr);
        XalFree(descriptor);
    }
}

TEST_F(GraphicCaracTest, AFalseCreationConditionGivesOneEmptyChildAndNothingElse) {
    // The same setup as a full build with a pre-build and a list, so that only the condition can
    // account for the missing sons.
    auto* carac = XalNew<TGraphicCaracCounting>();
    carac->ConditionCreation = XalNew<TConditionFalse>();
    carac->PreGraphicAutoBuild = XalNew<TGraphicCaracCounting>();
    carac->GraphicCaracAutoBuildList = XalNew<TNewList>();
    AddOwned(carac->GraphicCaracAutoBuildList, XalNew<TGraphicCaracCounting>());
    auto* pos = NewPosition();
    TMobile* built = carac->BuildMobile(pos);
    ASSERT_NE(built, nullptr);
    // The caller still gets a mobile it can use, but directly under the position: the pre-build
    // level is skipped along with the list.
    EXPECT_EQ(built->GetFather(), pos);
    EXPECT_EQ(pos->CountSons(), 1);
    EXPECT_EQ(built->CountSons(), 0);
    pos->Kill();
    XalFree(carac);
}
