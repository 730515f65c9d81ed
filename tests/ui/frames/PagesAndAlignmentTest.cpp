// Page controls (one child shown, a history that forgets killed pages) and the alignment rules
// (placements in the parent, forced integers and even numbers, stretches, composites that
// contain themselves).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiClasses.h"
#include "ui/controls/ControlFixture.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/PagesAndAlignment.h"
#include "world/mobiles/MobileSonLocal.h"

namespace {

// Checks where alignments put a control inside its parent and how a page control switches between
// its children. Alignment tests build bare controls with Control(), attach an alignment object and
// read the position or scale at once, since SetAlignement applies it immediately. The page test
// instead instantiates a definition with four children and follows the active page and the history
// through pushes, returns and kills. Both rely on the teardown order: controls are killed and
// collected before the alignments and definitions they refer to are freed.
class PagesAndAlignmentTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // The static flag makes registration happen once for the whole run of this fixture, not
        // once per test.
        static bool registered = false;
        if (!registered) {
            RegisterUiClasses();
            registered = true;
        }
        Dialogs.Headless.SetQuiet(true);
    }
    void TearDown() override {
        for (TXalWinControl* c : Controls)
            if (!c->IsGone()) c->Kill();
        // Has to come before the loop over Made, because the killed controls refer to the
        // alignments and definitions freed there.
        Collect();
        for (TSuperXalObject* o : Made) XalFree(o);
        ControlFixture::TearDown();
    }
    // A control on a 2D son (which takes a scale), of the given size.
    TXalWinControl* Control(TXalWinControl* parent, float w, float h) {
        // A root hangs on the unit's position; a child hangs on its parent's geometric node, so
        // its coordinates are relative to the parent.
        TMobile* father = parent ? parent->GetMobileGeometric() : Unit->GetMobilePosition();
        auto* m = father->CreateSon<TMobileSonGeometric2D>();
        TXalWinControl* c = TXalWinControl::New(parent, nullptr, m, m);
        c->SetLocal_Width(w);
        c->SetLocal_Height(h);
        // Only roots are listed, as children are left to go with their parent.
        if (!parent) Controls.push_back(c);
        return c;
    }
    // Named, as data's shared objects: holders refer to them, the test releases them.
    template <class T> T* Keep(T* o) {
        // Made grows with each call, so the number gives each object in a test a name of its own.
        Db->AddObject("PagesTest/O" + std::to_string(Made.size()), o);
        Made.push_back(o);
        return o;
    }

    std::vector<TXalWinControl*> Controls;
    std::vector<TSuperXalObject*> Made;
};

TEST_F(PagesAndAlignmentTest, PlacementsInTheParentRectangle) {
    struct Case {
        TXalClassRef cls;
        // Here x and y are offsets from the anchor the class picks, and a negative one moves the
        // child inwards from the right or bottom edge.
        float w, h, x, y;
        bool integer, evenX;
        float left, top;
    };
    // All rows use a parent of 400 by 300. Centred, a 100 by 50 child lands at (400 - 100) / 2 =
    // 150 and (300 - 50) / 2 = 125. At the right with offset -10 it lands at 400 - 100 - 10 = 290,
    // and at the bottom with -10 at 300 - 50 - 10 = 240.
    const Case cases[] = {
        {TXalWinControlAlignement_Centre::StaticClass(), 100, 50, 0, 0, false, false, 150, 125},
        {TXalWinControlAlignement_HautGauche::StaticClass(), 100, 50, 7, 9, false, false, 7, 9},
        {TXalWinControlAlignement_HautDroite::StaticClass(), 100, 50, -10, 5, false, false, 290, 5},
        {TXalWinControlAlignement_BasGauche::StaticClass(), 100, 50, 0, -10, false, false, 0, 240},
        {TXalWinControlAlignement_BasDroite::StaticClass(), 100, 50, 0, 0, false, false, 300, 250},
        {TXalWinControlAlignement_CentreGauche::StaticClass(), 100, 50, 0, 0, false, false, 0, 125},
        {TXalWinControlAlignement_CentreDroite::StaticClass(), 100, 50, 0, 0, false, false, 300, 125},
        {TXalWinControlAlignement_CentreHaut::StaticClass(), 100, 50, 0, 0, false, false, 150, 0},
        {TXalWinControlAlignement_CentreBas::StaticClass(), 100, 50, 0, 0, false, false, 150, 250},
        // Left 151: 2 × round(75.5) = 152; without ForceXPair it stays an integer, 151.
        {TXalWinControlAlignement_Centre::StaticClass(), 98, 51, 0, 0, true, true, 152, 124},
        {TXalWinControlAlignement_Centre::StaticClass(), 98, 51, 0.4f, 0, true, false, 151, 124},
        {TXalWinControlAlignement_Centre::StaticClass(), 98, 51, 0, 0, false, false, 151, 124.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls->ClassName() + " " + std::to_string(c.w));
        TXalWinControl* parent = Control(nullptr, 400, 300);
        TXalWinControl* child = Control(parent, c.w, c.h);
        // The cast is unchecked, so each class in the table must derive from the standard
        // alignment.
        auto* a = static_cast<TXalWinControlAlignement_Standard*>(Keep(c.cls->Create()));
        a->ForceInteger = c.integer;
        a->ForceXPair = c.evenX;
        // The offset and the two rounding flags are set before the alignment is attached, because
        // attaching it already computes the position.
        child->SetDesiredPosition(c.x, c.y, 0);
        child->SetAlignement(a);
        EXPECT_FLOAT_EQ(child->GetLocal_Left(), c.left);
        EXPECT_FLOAT_EQ(child->GetLocal_Top(), c.top);
        // The parent's new size places the child again.
        parent->SetLocal_Width(600);
        if (c.cls == TXalWinControlAlignement_BasDroite::StaticClass()) {
            // The right edge moved from 400 to 600, so the left side becomes 600 - 100 = 500
            // without another SetAlignement.
            EXPECT_FLOAT_EQ(child->GetLocal_Left(), 500);
        }
    }
}

TEST_F(PagesAndAlignmentTest, StretchesAndCompositesThatContainThemselves) {
    TXalWinControl* parent = Control(nullptr, 800, 300);
    TXalWinControl* child = Control(parent, 200, 100);
    // Width 0 has no ratio to the parent's width, so the stretch has to leave its scale at 1.
    TXalWinControl* flat = Control(parent, 0, 100);
    auto* stretch = Keep(XalNew<TXalWinControlAlignement_StretchWidth>());
    child->SetAlignement(stretch);
    flat->SetAlignement(stretch);
    auto scale = [](TXalWinControl* c) { return static_cast<TMobileSonGeometric2D*>(c->GetMobileGeometric())->GetScaleVector(); };
    // The stretch scales the node: 800 / 200 = 4 in x, with y left at 1.
    EXPECT_FLOAT_EQ(scale(child).x, 4);
    EXPECT_FLOAT_EQ(scale(child).y, 1);
    EXPECT_FLOAT_EQ(scale(flat).x, 1);
    auto* high = Keep(XalNew<TXalWinControlAlignement_StretchHeight>());
    child->SetAlignement(high);
    // The parent's height over the child's: 300 / 100 = 3.
    EXPECT_FLOAT_EQ(scale(child).y, 3);

    // A composite in its own list runs its other entries once and says so.
    Load("object Boucle : TXalWinControlAlignement_Composite\n"
         "  XalWinControlAlignementList = [Boucle, object : TXalWinControlAlignement_Centre end]\n"
         "end\n"
         "object Vide : TXalWinControlAlignement_Composite end\n");
    // Loading reports only the composite without a list; the one that contains itself is not
    // reported until it is applied.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("L'objet [Vide] de type [TXalWinControlAlignement_Composite] "
                              "XalWinControlAlignementList n'est pas defini"),
              std::string::npos)
        << Shown()[0];
    TXalWinControl* boxed = Control(parent, 100, 100);
    boxed->SetAlignement(Find<TXalWinControlAlignement>("Boucle"));
    // The centre entry still ran despite the cycle: (800 - 100) / 2 = 350 across and (300 - 100) /
    // 2 = 100 down.
    EXPECT_FLOAT_EQ(boxed->GetLocal_Left(), 350);
    EXPECT_FLOAT_EQ(boxed->GetLocal_Top(), 100);
    // Exactly one more message, so the cycle is reported once and does not recurse.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_NE(Shown()[1].find("Boucle"), std::string::npos);
}

TEST_F(PagesAndAlignmentTest, PagesShowOneChildAndGoBackThroughLivePagesOnly) {
    auto* def = Keep(XalNew<TIFControlForPage>());
    def->IFControlList = XalNew<TNewList>();
    for (int i = 0; i < 4; ++i) def->IFControlList->Add(Keep(XalNew<TIFControl>()));
    auto* pages = dynamic_cast<TXalWinPageControl*>(def->InstantiateRoot(Unit->GetMobilePosition()));
    ASSERT_NE(pages, nullptr);
    // Registered by hand, since this root did not come from Control() and TearDown would not kill
    // it otherwise.
    Controls.push_back(pages);
    ASSERT_EQ(pages->GetFilsCount(), 4);
    TXalWinControl* a = pages->GetFils(0);
    TXalWinControl* b = pages->GetFils(1);
    TXalWinControl* c = pages->GetFils(2);
    TXalWinControl* d = pages->GetFils(3);
    // Draws one character per living child, x for shown and a dot for hidden, so the string gets
    // shorter when a page is killed.
    auto shown = [&]() {
        std::string s;
        for (int i = 0; i < pages->GetFilsCount(); ++i) s += pages->GetFils(i)->GetHidden() ? "." : "x";
        return s;
    };
    // Nothing chose a default page, so the first child serves as one and is shown from the start.
    EXPECT_EQ(pages->GetDefaultActivePage(), a);
    EXPECT_EQ(shown(), "x...");

    pages->PushPage(b);
    pages->PushPage(b);
    // Pushing the page already active adds nothing; the single entry is the first page, left by
    // the first push.
    EXPECT_EQ(pages->GetHistoryCount(), 1);
    pages->PushPage(c);
    pages->PushPage(d);
    EXPECT_EQ(shown(), "...x");
    // A killed page leaves the history: going back skips it.
    c->Kill();
    // The history held a, b and c while d was shown; without c two entries remain.
    EXPECT_EQ(pages->GetHistoryCount(), 2);
    pages->BackPage();
    EXPECT_EQ(pages->GetActivePage(), b);
    pages->BackPage();
    EXPECT_EQ(pages->GetActivePage(), a);
    pages->BackPage();
    // With the history used up, going back again does not fall to the default page but leaves no
    // page active.
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    // Three characters, because c is no longer a child.
    EXPECT_EQ(shown(), "...");

    pages->PushPage(d);
    pages->RootPage();
    EXPECT_EQ(pages->GetActivePage(), a);
    // Returning to the root page also empties the history, so nothing is left to go back to.
    EXPECT_EQ(pages->GetHistoryCount(), 0);
    // The active page killed falls back to the default page; both killed hide everything.
    pages->SetActivePage(d);
    d->Kill();
    EXPECT_EQ(pages->GetActivePage(), a);
    pages->SetActivePage(b);
    // The default page dies while b is active; when b follows, there is no page to fall back to.
    a->Kill();
    b->Kill();
    EXPECT_EQ(pages->GetActivePage(), nullptr);
    // All four children are dead by now, so the default cannot pass to another one.
    EXPECT_EQ(pages->GetDefaultActivePage(), nullptr);
}

}  // namespace
