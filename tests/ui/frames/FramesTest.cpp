// Frames on the 2D interface scene (null device): the frame and modal piles, the freeze of the
// main frame under a modal one, the layout from a design resolution to the viewport, debug
// overlays, and the data faults of definitions: references that cycle, a design resolution
// of 0, wrong click lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controls/ControlFixture.h"
#include "effects/values/XalNotifyPositionEventObject.h"
#include "render/scene/camera/XalViewport.h"
#include "ui/UiClasses.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"

// A control that counts its own updates.
class TFramesCountingControl : public TXalWinControl {
    XAL_CLASS(TFramesCountingControl, TXalWinControl)
public:
    void Update() override { ++Updates; }
    int Updates = 0;
};
XAL_IMPLEMENT_CLASS(TFramesCountingControl)

// Builds counting controls.
class TIFFramesCountingControl : public TIFControl {
    XAL_CLASS(TIFFramesCountingControl, TIFControl)
public:
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override {
        return TXalWinControl::New<TFramesCountingControl>(parent, nullptr, geometric, look);
    }
};
XAL_IMPLEMENT_CLASS(TIFFramesCountingControl)

namespace {

class FramesTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterUiClasses();
            registered = true;
        }
        Dialogs.Headless.SetQuiet(true);
        Scene = XalNew<TXalGraphicScene_Interface2D>();
        SetViewport(1024, 768);
    }
    void TearDown() override {
        XalFreeAndNil(Scene);
        // Holders go before what they hold: frames, then definitions in the order made
        // (a parent before its children, a control before its graphic model).
        std::vector<bool> frame;
        for (TSuperXalObject* o : Made) frame.push_back(dynamic_cast<TIFNewFrame*>(o) != nullptr);
        for (size_t i = 0; i < Made.size(); ++i)
            if (frame[i]) XalFree(Made[i]);
        for (size_t i = 0; i < Made.size(); ++i)
            if (!frame[i]) XalFree(Made[i]);
        ControlFixture::TearDown();
    }
    void SetViewport(uint32_t w, uint32_t h) {
        Scene->GetViewport()->dwWidth = w;
        Scene->GetViewport()->dwHeight = h;
        Scene->Relayout();
    }
    // Objects made in code are named, as data's shared ones are: their holders refer to them,
    // the test releases them after the controls. Lists belong to their holder.
    template <class T> T* Named(T* o) {
        Db->AddObject("FramesTest/O" + std::to_string(Made.size()), o);
        Made.push_back(o);
        return o;
    }
    template <class T> T* Def(float x, float y, float w, float h) {
        T* d = Named(XalNew<T>());
        d->X = x, d->Y = y, d->Width = w, d->Height = h;
        return d;
    }
    TIFNewFrame* Frame(TIFControl* root, float w = 800, float h = 600) {
        auto* f = Named(XalNew<TIFNewFrame>());
        f->IFControl = root;
        f->ResolutionCibleWMin = w;
        f->ResolutionCibleHMin = h;
        return f;
    }
    // A root with one clickable panel at (0, 0), 100 × 100.
    TIFNewFrame* FrameWithPanel() {
        auto* root = Def<TIFControl>(0, 0, 0, 0);
        auto* panel = Def<TIFControl>(0, 0, 100, 100);
        auto* model = Named(XalNew<TIFGraphicModel_Panel>());
        // A panel takes the mouse when a click does something. The effect is the fixture's:
        // named, the model only refers to it.
        Db->AddObject("FramesTest/Click", Effet("Click"));
        model->EffetClick = Effet("Click");
        panel->GraphicModel = model;
        root->IFControlList = XalNew<TNewList>();
        root->IFControlList->Add(panel);
        return Frame(root);
    }
    bool OverInterface() {
        TMouseInterfaceInfo* info = CurrentMouseInterfaceInfo();
        return info && info->IsMouseInInterface2D(*State);
    }
    static bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

    TXalGraphicScene_Interface2D* Scene = nullptr;
    std::vector<TSuperXalObject*> Made;
};

TEST_F(FramesTest, FramePileOpensTheTopFrameAndStopsDrawingWithoutRoots) {
    TIFNewFrame* a = FrameWithPanel();
    TIFNewFrame* b = FrameWithPanel();
    TIFNewFrame* empty = Frame(nullptr);
    EXPECT_EQ(InterfaceScene(), Scene);
    EXPECT_TRUE(Scene->DoNotRender);

    Scene->PushFrame(a);
    TXalWinControl* rootA = Scene->GetXalWinControl();
    ASSERT_NE(rootA, nullptr);
    EXPECT_FALSE(Scene->DoNotRender);
    Scene->PushFrame(b);
    EXPECT_EQ(Scene->GetTopFrame(), b);
    EXPECT_EQ(Scene->GetFrameCount(), 2);
    EXPECT_TRUE(rootA->IsGone());

    // A sender that is no frame does nothing; a frame replaces the top one.
    Scene->GetReplaceByFrameInSender()->Notify(rootA, 0);
    EXPECT_EQ(Scene->GetTopFrame(), b);
    Scene->GetReplaceByFrameInSender()->Notify(empty, 0);
    EXPECT_EQ(Scene->GetTopFrame(), empty);
    EXPECT_EQ(Scene->GetFrameCount(), 2);
    EXPECT_EQ(Scene->GetXalWinControl(), nullptr);
    EXPECT_TRUE(Scene->DoNotRender);

    Scene->PopFrame();
    EXPECT_EQ(Scene->GetCurrentFrame(), a);
    EXPECT_NE(Scene->GetXalWinControl(), nullptr);
    Scene->GetPopFrameEvent()->Notify(nullptr, 0);
    EXPECT_EQ(Scene->GetFrameCount(), 0);
    EXPECT_EQ(Scene->GetXalWinControl(), nullptr);
    EXPECT_TRUE(Scene->DoNotRender);
    Scene->PopFrame();
    EXPECT_EQ(Scene->GetFrameCount(), 0);

    // A modal frame without a root opens nothing.
    Scene->OpenModal(empty);
    EXPECT_EQ(Scene->GetXalWinControlModal(), nullptr);
    EXPECT_TRUE(Scene->DoNotRender);
}

TEST_F(FramesTest, AReleasedFrameLeavesThePilesAndIsNeverOpenedAgain) {
    // The menus' frames go with their namespace while the scene still piles them.
    const auto release = [this](TIFNewFrame* f) {
        Db->ForgetObject(f);
        Made.erase(std::find(Made.begin(), Made.end(), f));
        XalFree(f);
    };
    TIFNewFrame* under = FrameWithPanel();
    TIFNewFrame* top = FrameWithPanel();
    Scene->PushFrame(under);
    Scene->PushFrame(top);
    release(under);
    EXPECT_EQ(Scene->GetFrameCount(), 1);
    EXPECT_EQ(Scene->GetCurrentFrame(), top);
    // Popping the top finds nothing under it to open.
    Scene->PopFrame();
    EXPECT_EQ(Scene->GetFrameCount(), 0);
    EXPECT_EQ(Scene->GetXalWinControl(), nullptr);

    // Released while shown: its controls close with it.
    TIFNewFrame* shown = FrameWithPanel();
    Scene->PushFrame(shown);
    Scene->PushModal(shown);
    release(shown);
    EXPECT_EQ(Scene->GetFrameCount(), 0);
    EXPECT_EQ(Scene->GetCurrentFrame(), nullptr);
    EXPECT_EQ(Scene->GetXalWinControl(), nullptr);
    EXPECT_EQ(Scene->GetXalWinControlModal(), nullptr);
    EXPECT_TRUE(Scene->DoNotRender);
}

TEST_F(FramesTest, ModalFrameFreezesTheMainOneAndAloneAnswersForTheMouse) {
    auto* mainRoot = Def<TIFFramesCountingControl>(0, 0, 0, 0);
    TIFNewFrame* main = Frame(mainRoot);
    auto* panelFrame = FrameWithPanel();
    // The main frame's root counts its updates and holds the clickable panel.
    mainRoot->IFControlList = XalNew<TNewList>();
    mainRoot->IFControlList->Add(panelFrame->IFControl->IFControlList->GetItem(0));
    auto* modalRoot = Def<TIFFramesCountingControl>(0, 0, 0, 0);
    TIFNewFrame* modal = Frame(modalRoot);

    Scene->PushFrame(main);
    auto* mainControl = static_cast<TFramesCountingControl*>(Scene->GetXalWinControl());
    ASSERT_NE(mainControl, nullptr);
    // The panel is at the screen's top-left corner: (50, 50) is over it.
    SetInputAt(50, 50, false, false);
    Scene->OnUserInput();
    EXPECT_EQ(mainControl->Updates, 1);
    EXPECT_TRUE(OverInterface());

    Scene->PushModal(modal);
    auto* modalControl = static_cast<TFramesCountingControl*>(Scene->GetXalWinControlModal());
    ASSERT_NE(modalControl, nullptr);
    Scene->OnUserInput();
    EXPECT_EQ(mainControl->Updates, 1);
    EXPECT_EQ(modalControl->Updates, 1);
    EXPECT_FALSE(OverInterface());
    EXPECT_FALSE(mainControl->IsGone());

    Scene->GetPopModalEvent()->Notify(nullptr, 0);
    EXPECT_EQ(Scene->GetXalWinControlModal(), nullptr);
    EXPECT_TRUE(modalControl->IsGone());
    Scene->OnUserInput();
    EXPECT_EQ(mainControl->Updates, 2);
    EXPECT_TRUE(OverInterface());
    // Outside the viewport nothing is over the interface.
    SetInputAt(-20, 50, false, false);
    EXPECT_FALSE(OverInterface());
}

TEST_F(FramesTest, DesignResolutionScalesTheRootToTheViewport) {
    struct Case {
        uint32_t w, h;
        float scale, rootW, rootH;
    };
    for (const Case& c : {Case{1024, 768, 1.28f, 800, 600}, Case{1280, 768, 1.28f, 1000, 600},
                          Case{800, 600, 1.0f, 800, 600}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto* root = Def<TIFControl>(0, 0, 0, 0);
        // A child at (100, 50) pivoting about its centre: its top-left corner stays there.
        auto* child = Def<TIFControl>(100, 50, 100, 40);
        child->PropCentreX = child->PropCentreY = 0.5f;
        root->IFControlList = XalNew<TNewList>();
        root->IFControlList->Add(child);
        SetViewport(c.w, c.h);
        Scene->PushFrame(Frame(root));
        TXalWinControl* r = Scene->GetXalWinControl();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(Near(r->GetLocal_Width(), c.rootW));
        EXPECT_TRUE(Near(r->GetLocal_Height(), c.rootH));
        auto* node = dynamic_cast<TMobileSonGeometric2D*>(r->GetMobileGeometric());
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(Near(node->GetScaleVector().x, c.scale));
        EXPECT_TRUE(Near(node->GetLocalTranslation().x, -0.5f * c.scale));

        TXalWinControl* ch = r->GetFils(0);
        ASSERT_NE(ch, nullptr);
        // Design point (110, 60) is 10, 10 inside the child, on screen at s × it − s / 2.
        const float s = c.scale;
        const TD3DVector local = ch->ScreenToLocal({110 * s - 0.5f * s, 60 * s - 0.5f * s, 0});
        EXPECT_TRUE(Near(local.x, 10)) << local.x;
        EXPECT_TRUE(Near(local.y, 10)) << local.y;
        Scene->PopFrame();
    }
}

TEST_F(FramesTest, ParamObjectIsInheritedUnlessTheControlIsItsOwn) {
    auto* root = Def<TIFControl>(0, 0, 0, 0);
    auto* param = Def<TIFControl>(0, 0, 0, 0);
    root->ParamObject = param;
    auto* inherits = Def<TIFControl>(0, 0, 10, 10);
    auto* own = Def<TIFControl>(0, 0, 10, 10);
    own->XalWinControlIsParamObject = true;
    auto* hidden = Def<TIFControl>(0, 0, 10, 10);
    hidden->Hidden = true;
    root->IFControlList = XalNew<TNewList>();
    for (TIFControl* d : {inherits, own, hidden}) root->IFControlList->Add(d);
    Scene->PushFrame(Frame(root));
    TXalWinControl* r = Scene->GetXalWinControl();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetFilsCount(), 3);
    EXPECT_EQ(r->GetParamObject(), param);
    EXPECT_EQ(r->GetFils(0)->GetParamObject(), param);
    EXPECT_EQ(r->GetFils(1)->GetParamObject(), r->GetFils(1));
    EXPECT_TRUE(r->GetFils(2)->GetHidden());
    EXPECT_EQ(inherits->GetInstanceList()->Count(), 1);
    // Killed controls leave their definition's instance list.
    Scene->PopFrame();
    EXPECT_EQ(inherits->GetInstanceList()->Count(), 0);
}

TEST_F(FramesTest, DebugOverlaysCycleThroughTheListThenNone) {
    auto* d1 = Def<TIFControl>(0, 0, 0, 0);
    auto* d2 = Def<TIFControl>(0, 0, 0, 0);
    TIFNewFrame* f = FrameWithPanel();
    f->IFControlDebugList = XalNew<TNewList>();
    f->IFControlDebugList->Add(d1);
    f->IFControlDebugList->Add(d2);
    Scene->PushFrame(f);
    auto shownDefinition = [&]() -> TIFControl* {
        TXalWinControl* c = Scene->GetXalWinControlDebug();
        if (!c) return nullptr;
        for (TIFControl* d : {d1, d2}) {
            TKillableList* l = d->GetInstanceList();
            for (l->First(); !l->IsDone(); l->Next())
                if (l->GetCurrent() == c) return d;
        }
        return nullptr;
    };
    const TIFControl* expected[] = {d1, d2, nullptr, d1};
    for (const TIFControl* e : expected) {
        Scene->CycleDebugControl();
        EXPECT_EQ(shownDefinition(), e);
    }
    // The overlay is laid out on the viewport's pixels.
    EXPECT_TRUE(Near(Scene->GetXalWinControlDebug()->GetLocal_Width(), 1024));
    Scene->SetShowXalWinControlDebug(false);
    EXPECT_TRUE(Scene->GetXalWinControlDebug()->GetHidden());
}

TEST_F(FramesTest, ReferencesThatCycleAreRefusedWithAnError) {
    Load("object Soi : TIFControl Width = 10 IFControlList = [Soi] end\n"
         "object A : TIFControl IFControlList = [B] end\n"
         "object B : TIFControl IFControlList = [A] end\n");
    EXPECT_TRUE(Shown().empty());
    struct Case {
        const char* name;
        int depth;  // controls made on the way down before the cycle is met
    };
    for (const Case& c : {Case{"Soi", 1}, Case{"A", 2}}) {
        SCOPED_TRACE(c.name);
        const size_t before = Shown().size();
        TXalWinControl* root = Find<TIFControl>(c.name)->InstantiateRoot(Unit->GetMobilePosition());
        ASSERT_NE(root, nullptr);
        int depth = 1;
        for (TXalWinControl* at = root; at->GetFilsCount() > 0; at = at->GetFils(0)) ++depth;
        EXPECT_EQ(depth, c.depth);
        ASSERT_EQ(Shown().size(), before + 1);
        // The definition met again reports it.
        EXPECT_NE(Shown().back().find("Erreur dans le IFControl [" + std::string(c.name) + "]"), std::string::npos)
            << Shown().back();
        root->Kill();

        // Listing resources meets the same cycle and stops.
        auto* list = XalNew<TNewList>();
        Find<TIFControl>(c.name)->FillRessourceList(list);
        EXPECT_EQ(Shown().size(), before + 2);
        XalFree(list);
    }
}

TEST_F(FramesTest, LoadChecksOfFramesAndDefinitions) {
    struct Case {
        const char* text;
        const char* message;  // empty: no box
    };
    const Case cases[] = {
        {"object F : TIFNewFrame ResolutionCibleWMin = 800 ResolutionCibleHMin = 600 end", ""},
        {"object F : TIFNewFrame ResolutionCibleWMin = 0 ResolutionCibleHMin = 600 end", "ResolutionCibleWMin"},
        {"object F : TIFNewFrame ResolutionCibleWMin = 800 ResolutionCibleHMin = -1 end", "ResolutionCibleHMin"},
        {"object F : TIFControl OnClickList = [object : TIFControl end] end",
         "OnClickList[0] n'est pas du bon type [TIFControl] (TXalNotifyEventObject attendu)"},
        {"object F : TIFControl ParamObject = object : TIFControl end XalWinControlIsParamObject = true end",
         "s'exlue mutuellement"},
        {"object F : TIFGraphicModel_BoutonPlat EffetUp = object : TEffetSimultane end end",
         "EffetPlat est nil alors qu'EffetUp<> nil"},
        {"object F : TEffetClickSurIFControl end", "IFControl n'est pas defini"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = Shown().size();
        // Each case's object under a name of its own.
        std::string text = c.text;
        text.replace(text.find("object F "), 9, "object F" + std::to_string(n++) + " ");
        Load(text);
        // The load instance tells every object it holds again: only the new case's name counts.
        const std::string name = "[F" + std::to_string(n - 1) + "]";
        std::string found;
        for (size_t i = before; i < Shown().size(); ++i)
            if (Shown()[i].find(name) != std::string::npos) found += Shown()[i];
        if (!*c.message) {
            EXPECT_EQ(found, "");
        } else {
            EXPECT_NE(found.find(c.message), std::string::npos) << found;
        }
    }
    // A frame with an unusable resolution still lays out finitely.
    TIFNewFrame* f = Frame(nullptr, 0, 600);
    EXPECT_EQ(f->ScaleFor(1024, 768), 1.0f);
}

TEST_F(FramesTest, LocalMousePositionGoesToTheEventOnlyFromAControl) {
    auto* def = Def<TIFControl>(0, 0, 0, 0);
    Scene->PushFrame(Frame(def, 1024, 768));
    TXalWinControl* c = Scene->GetXalWinControl();
    ASSERT_NE(c, nullptr);
    int calls = 0;
    TD3DVector got{};
    auto* target = XalNew<TXalNotifyPositionEventObject_WithEvent>([&](TSuperXalObject*, const TD3DVector& p) {
        ++calls;
        got = p;
    });
    auto* event = XalNew<TXalNotifyEventObject_LocalMousePositionInSender>();
    event->XalNotifyPositionEvent = target;
    SetInputAt(130, 70, false, false);
    event->Notify(Scene, 0);
    EXPECT_EQ(calls, 0);
    event->Notify(c, 0);
    EXPECT_EQ(calls, 1);
    // The root is laid out at the screen's corner less half a pixel, at scale 1.
    EXPECT_TRUE(Near(got.x, 130.5f)) << got.x;
    EXPECT_TRUE(Near(got.y, 70.5f)) << got.y;
    event->XalNotifyPositionEvent = nullptr;
    XalFree(event);
    XalFree(target);
}

// Every class of the frames is sound and, when it can be built and publishes, listed.
TEST(FramesClasses, ListedAndSound) {
    std::vector<TXalClassRef> ours;
    for (TXalClassRef c : XalAllClasses()) {
        const std::string file = c->Origin().SourceFile;
        if (file.find("ui/frames/") != std::string::npos && file.find("tests/") == std::string::npos) ours.push_back(c);
    }
    ASSERT_GE(ours.size(), 35u);
    std::vector<TXalClassRef> listed = UiClassList();
    for (TXalClassRef c : UiInternalClassList()) listed.push_back(c);
    std::string problems;
    for (const std::string& p : XalCheckClasses(ours, listed)) problems += p + "\n";
    EXPECT_EQ(problems, "");
}

}  // namespace
