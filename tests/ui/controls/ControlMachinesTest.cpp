/*
 * Drives the control state machines (flat and check buttons, land click, child count) with input
 * snapshots and checks their state names, logged effects and notification counts. SetInput or
 * SetInputAt installs a snapshot, UpdateTree lets the machines read it and change state, and
 * TakeLog returns the effects' names and empties the log. The log and ClickEvent live as long as
 * the fixture, so a test drains or resets them before the part it measures. The last tests turn to
 * the control tree itself: hit finding, placement, hiding and killing.
 */
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "foundation/services/CFFlags.h"

namespace {

// One letter per input snapshot (or action, followed by a snapshot with the mouse outside):
// i / I: inside, button up / down; o / O: outside, up / down; k: shortcut key held, mouse
// outside; d / e: disable / enable; h / s: hide / show.
struct TButtonCase {
    const char* Name;
    const char* Steps;
    // Compared with StateName, which gives "nil" for a machine that has no state.
    const char* FinalState;
    const char* Effects;  // after creation
    // Notifications ClickEvent received, counted apart from the "Click" effect in the log.
    int Clicks;
    bool Checked = false;  // check buttons: the automaton's answer at the end
    // Copied to the automaton before the button is made. When set, mouse and key can no longer
    // uncheck, but disabling or hiding still does.
    bool DecheckNotPossible = false;
};

class ButtonMachines : public ControlFixture {
protected:
    // Plays the steps from left to right with one UpdateTree each, so a repeated letter is an
    // input held over two updates: "kk" presses the key once and keeps it down.
    void Run(TXalWinControl* c, const char* steps) {
        for (const char* p = steps; *p; ++p) {
            switch (*p) {
                case 'i': SetInput(true, false, false); break;
                case 'I': SetInput(true, true, false); break;
                case 'o': SetInput(false, false, false); break;
                case 'O': SetInput(false, true, false); break;
                case 'k': SetInput(false, false, true); break;
                // The snapshot comes before the action, so whatever the machine does inside the
                // call already sees the mouse outside and the buttons up.
                case 'd': SetInput(false, false, false), c->SetDisable(true); break;
                case 'e': SetInput(false, false, false), c->SetDisable(false); break;
                case 'h': SetInput(false, false, false), c->SetHidden(true); break;
                case 's': SetInput(false, false, false), c->SetHidden(false); break;
                // A mistyped letter fails the case but does not stop it: the update below still
                // runs, on the previous snapshot.
                default: ADD_FAILURE() << "step " << *p;
            }
            c->UpdateTree();
        }
    }
};

TEST_F(ButtonMachines, FlatButtonSequences) {
    const TButtonCase cases[] = {
        {"hover", "i", "Plat_Up", "Plat Up", 0},
        {"click on release inside", "iIi", "Plat_Up", "Plat Up Down Up Click", 1},
        {"leave held, release outside", "iIOo", "Plat_Normal", "Plat Up Down Plat Plat", 0},
        {"leave held and come back", "iIOIi", "Plat_Up", "Plat Up Down Plat Down Up Click", 1},
        {"press outside, then enter held", "oOI", "Plat_Normal", "Plat", 0},
        {"shortcut clicks on press", "okko", "Plat_Normal", "Plat Down Click Plat", 1},
        {"shortcut held from the first update waits for its release", "kko", "Plat_Normal", "Plat", 0},
        {"disable and enable", "idde", "Plat_Normal", "Plat Up Disable Plat Plat", 0},
        {"disabled ignores the mouse", "dIiI", "Plat_Disable", "Disable", 0},
        {"hide resets, show enters the first state", "iIhs", "Plat_Normal", "Plat Up Down Plat Plat", 0},
        {"hidden machine does not run", "hIiIi", "Plat_Normal_Init", "", 0},
    };
    for (const TButtonCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // ClickEvent is shared by the cases, so its count starts again for each.
        ClickEvent->Count = 0;
        // Puts the mouse outside with the buttons up, so the end of the previous case cannot act
        // on the new button.
        SetInput(false, false, false);
        // Covers x 10 to 110 and y 10 to 60, which holds SetInput's inside point (50, 30) and
        // leaves out (500, 500).
        TXalWinControl* c = NewControl(nullptr, 10, 10, 100, 50);
        auto* m = NewBoutonPlat(c);
        // Also empties the log, so that the expected effects below start with the first step.
        EXPECT_EQ(TakeLog(), "Plat");  // the first state shows at once
        Run(c, t.Steps);
        EXPECT_EQ(StateName(m), t.FinalState);
        EXPECT_EQ(TakeLog(), t.Effects);
        EXPECT_EQ(ClickEvent->Count, t.Clicks);
        // The next case puts its button at the same place, so this one goes first.
        c->Kill();
    }
}

// Unlike the flat button, the first update logs no second "Plat": in "iIi" the log starts with
// "Up". A click is notified when the button becomes checked and not when it is released, which is
// why "iIiIi" ends unchecked with one click.
TEST_F(ButtonMachines, CheckButtonSequences) {
    const TButtonCase cases[] = {
        {"mouse checks: click on press, check on release", "iIi", "Check_ReposDown", "Up Down Click Down Checked", 1,
         true},
        {"mouse unchecks without a click", "iIiIi", "Check_Up", "Up Down Click Down Checked Plat Plat Up", 1, false},
        {"release outside does not check", "iIOo", "Check_Normal", "Up Down Click Plat Plat", 1, false},
        {"key checks on press, clicks on release", "oko", "Check_ReposDown", "Down Down Click Checked", 1, true},
        {"key unchecks on press without a click", "okoko", "Check_Normal", "Down Down Click Checked Up Plat", 1,
         false},
        {"disable and enable unchecks", "okodde", "Check_Normal", "Down Down Click Checked Disable Plat", 1, false},
        {"hide and show unchecks", "okohs", "Check_Normal", "Down Down Click Checked Plat", 1, false},
        {"not uncheckable: mouse", "iIiIiIi", "Check_ReposDown", "Up Down Click Down Checked", 1, true, true},
        {"not uncheckable: key", "okoko", "Check_ReposDown", "Down Down Click Checked", 1, true, true},
        {"not uncheckable: released by disable", "okodde", "Check_Normal", "Down Down Click Checked Disable Plat", 1,
         false, true},
        {"not uncheckable: released by hiding", "okohs", "Check_Normal", "Down Down Click Checked Plat", 1, false, true},
    };
    for (const TButtonCase& t : cases) {
        SCOPED_TRACE(t.Name);
        ClickEvent->Count = 0;
        SetInput(false, false, false);
        // A new automaton for each case, so no checked control is carried over from the one
        // before.
        auto* a = XalNew<TAutomateInfoForCheckBox_OneButton>();
        a->DecheckNotPossible = t.DecheckNotPossible;
        TXalWinControl* c = NewControl(nullptr, 10, 10, 100, 50);
        auto* m = NewCheckBouton(c, a);
        EXPECT_EQ(TakeLog(), "Plat");
        Run(c, t.Steps);
        EXPECT_EQ(StateName(m), t.FinalState);
        EXPECT_EQ(TakeLog(), t.Effects);
        EXPECT_EQ(ClickEvent->Count, t.Clicks);
        // The automaton and the machine hold the answer separately, and both must agree with the
        // case.
        EXPECT_EQ(a->IsChecked(c), t.Checked);
        EXPECT_EQ(m->IsChecked(), t.Checked);
        c->Kill();
        Collect();
        // The automaton forgets a killed control.
        EXPECT_EQ(a->GetCheckedObject(), nullptr);
        // Freed by hand, after the control and its machine that use it are gone.
        XalFree(a);
    }
}

// Two check buttons sharing a one-button automaton form a radio group: checking one replaces the
// other as the checked object. The machine that lost its place is not told at once, and finds out
// when it is next updated.
TEST_F(ButtonMachines, RadioGroupAndProgrammaticClicks) {
    auto* a = XalNew<TAutomateInfoForCheckBox_OneButton>();
    a->DecheckNotPossible = true;
    TXalWinControl* first = NewControl(nullptr, 10, 10, 100, 50);
    TXalWinControl* second = NewControl(nullptr, 10, 100, 100, 50);
    auto* m1 = NewCheckBouton(first, a);
    auto* m2 = NewCheckBouton(second, a);
    // Drops the two "Plat" entries written at creation.
    TakeLog();

    m1->Click();  // checks and clicks
    EXPECT_TRUE(a->IsChecked(first));
    EXPECT_EQ(ClickEvent->Count, 1);
    m2->Click();  // the group now remembers the second
    EXPECT_TRUE(a->IsChecked(second));
    // The automaton already names the second, yet the first still shows its checked state because
    // it has not been updated.
    EXPECT_EQ(StateName(m1), "Check_ReposDown");
    // The mouse is outside and nothing is pressed, so the change of state below can come from the
    // automaton alone.
    SetInput(false, false, false);
    first->UpdateTree();  // the first sees it lost the group at its next update
    EXPECT_EQ(StateName(m1), "Check_Normal");
    EXPECT_TRUE(a->IsChecked(second));
    // Two checks, two clicks: losing the group notified nobody.
    EXPECT_EQ(ClickEvent->Count, 2);

    // A programmatic click releases even a button the mouse cannot uncheck, without a click.
    m2->Click();
    EXPECT_EQ(StateName(m2), "Check_Normal");
    EXPECT_EQ(a->GetCheckedObject(), nullptr);
    EXPECT_EQ(ClickEvent->Count, 2);

    // The automaton's event object clears the group.
    m1->Click();
    // Called directly, with no sender and a zero argument, as a click list elsewhere could do
    // through Notify.
    a->GetUnCheckEventObject()->Notify(nullptr, 0);
    EXPECT_EQ(a->GetCheckedObject(), nullptr);

    // A flat button's programmatic click is a key press and release.
    TXalWinControl* flat = NewControl(nullptr, 200, 10, 50, 50);
    auto* f = NewBoutonPlat(flat);
    TakeLog();
    // No UpdateTree follows: the press, the click and the release all happen inside the call, and
    // the button ends in its normal state.
    f->Click();
    EXPECT_EQ(StateName(f), "Plat_Normal");
    EXPECT_EQ(TakeLog(), "Down Click Plat");
    XalFree(a);
}

// With this automaton checks add up instead of replacing each other. The count goes to 2 with both
// buttons checked, to 1 when the second control is killed, and to 0 when the first is clicked
// again.
TEST_F(ButtonMachines, MultipleButtonAutomatonChecksEach) {
    auto* a = XalNew<TAutomateInfoForCheckBox_MultipleButton>();
    TXalWinControl* first = NewControl(nullptr, 10, 10, 100, 50);
    TXalWinControl* second = NewControl(nullptr, 10, 100, 100, 50);
    auto* m1 = NewCheckBouton(first, a);
    auto* m2 = NewCheckBouton(second, a);
    m1->Click();
    m2->Click();
    EXPECT_EQ(a->GetCount(), 2);
    SetInput(false, false, false);
    // In a radio group this update would uncheck the first; here it stays checked.
    first->UpdateTree();
    EXPECT_EQ(StateName(m1), "Check_ReposDown");
    second->Kill();
    // The killed control leaves the count at once, before any Collect.
    EXPECT_EQ(a->GetCount(), 1);
    m1->Click();
    EXPECT_EQ(a->GetCount(), 0);
    XalFree(a);
}

// A click event may kill the control being clicked while both the click list and the parent's
// children are being walked. The list must stop there, the dead machine must play nothing more,
// and the parent must still reach the next child.
TEST_F(ButtonMachines, AClickEventThatKillsItsControlEndsTheWalks) {
    TXalWinControl* root = NewControl(nullptr, 0, 0, 400, 400);
    TXalWinControl* killed = NewControl(root, 10, 10, 100, 50);
    TXalWinControl* sibling = NewControl(root, 10, 100, 100, 50);
    auto* killer = XalNew<TCountingEvent>();
    // The killer stands first in the list, so the second event can tell whether the walk went on
    // after the death.
    killer->Kills = killed;
    auto* after = XalNew<TCountingEvent>();
    auto* list = XalNew<TNewList>();
    list->Add(killer);
    list->Add(after);
    // Without a key and with "Click" as its sole effect, this machine could write nothing but
    // "Click" in the log.
    auto* m = TXalWinControlStateMachine_BoutonPlat::CreateBoutonPlat(killed, nullptr, nullptr, nullptr, nullptr,
                                                                      nullptr, Effet("Click"));
    killed->SetOnClickList(list);
    auto* s = NewBoutonPlat(sibling);
    TakeLog();

    // Over the button, up, down, up: the click, and so the death, comes in the third update. The
    // sibling starts at y 100, so the mouse at (50, 30) never touches it.
    for (bool left : {false, true, false}) {
        SetInput(true, left, false);
        root->UpdateTree();
    }
    EXPECT_EQ(killer->Count, 1);
    EXPECT_EQ(after->Count, 0);  // the rest of the list does not run
    EXPECT_TRUE(killed->IsGone());
    EXPECT_TRUE(m->IsXalDead());
    EXPECT_EQ(TakeLog(), "Plat");  // no click effect after the death; the sibling still updated
    // The dead child has already left its parent, and the sibling remains.
    EXPECT_EQ(root->GetFilsCount(), 1);
    EXPECT_EQ(StateName(s), "Plat_Normal");
    // The list and its events are freed once the killed control that pointed to them has been
    // collected.
    Collect();
    XalFree(list);
    XalFree(killer);
    XalFree(after);
}

// A state graph that data may describe, cycling for ever under any input.
class TCountingState : public TXalWinControlStateStandard {
public:
    // Counts the entry, then lets the standard state do its usual work.
    void OnEnter(TXalWinControlStateMachineGeneric* m, TXalWinControlState* p) override {
        ++Entered;
        TXalWinControlStateStandard::OnEnter(m, p);
    }
    int Entered = 0;
};
// Adds no states of its own, so after creation the current state is nil and there is no disabled
// or initial state to go to.
class TMachineWithoutStates : public TXalWinControlStateMachineGeneric {};

// Two states that lead to each other would keep one update busy for ever. The machine stops after
// kMaxTransitionsPerUpdate entries and resumes at the next update, so two updates give exactly
// twice that number.
TEST_F(ButtonMachines, CyclingGraphSettlesAndNilStatesKeepTheState) {
    TXalWinControl* c = NewControl(nullptr, 10, 10, 100, 50);
    auto* m = XalNew<TMachineWithoutStates>();
    m->CreateWithKey(c, nullptr);
    EXPECT_EQ(m->GetState(), nullptr);
    auto* a = XalNew<TCountingState>();
    auto* b = XalNew<TCountingState>();
    for (TCountingState* s : {a, b}) {
        TCountingState* other = s == a ? b : a;
        // Each of the four mouse and button combinations leads to the other state, so no input can
        // settle the graph.
        s->SourisIn_ButtonUp = s->SourisIn_ButtonDown = s->SourisOut_ButtonUp = s->SourisOut_ButtonDown = other;
    }
    m->SetState(a);
    // Setting the state may already have counted an entry in a; b has not been entered yet.
    a->Entered = 0;
    SetInput(false, false, false);
    c->UpdateTree();
    EXPECT_EQ(a->Entered + b->Entered, TXalWinControlStateMachineGeneric::kMaxTransitionsPerUpdate);
    c->UpdateTree();  // goes on from where it stopped
    EXPECT_EQ(a->Entered + b->Entered, 2 * TXalWinControlStateMachineGeneric::kMaxTransitionsPerUpdate);

    // Without a disabled or initial state the machine stays where it is.
    for (TCountingState* s : {a, b}) s->SourisOut_ButtonUp = s->SourisOut_ButtonDown = nullptr;
    TXalWinControlState* before = m->GetState();
    c->SetDisable(true);
    c->UpdateTree();
    EXPECT_EQ(m->GetState(), before);
    c->SetDisable(false);
    c->UpdateTree();
    EXPECT_EQ(m->GetState(), before);
    c->SetHidden(true);
    c->SetHidden(false);
    EXPECT_EQ(m->GetState(), before);
    c->Kill();
    Collect();
    // The states were made by the test and are freed by it, after the machine that pointed to
    // them.
    XalFree(a);
    XalFree(b);
}

// The four steps "iioi" give "Plat Up MouseIn", nothing, "Plat" and "Up MouseIn": staying inside
// does not start the effect again, leaving and coming back does.
TEST_F(ButtonMachines, MouseInEffectStartsOnEachEntry) {
    TXalWinControl* c = NewControl(nullptr, 10, 10, 100, 50);
    auto* m = NewBoutonPlat(c);
    m->SetEffetMouseIn(Effet("MouseIn"));
    TakeLog();
    Run(c, "iioi");
    EXPECT_EQ(TakeLog(), "Plat Up MouseIn Plat Up MouseIn");
    EXPECT_TRUE(m->IsMouseIn());
    c->SetHidden(true);  // hiding stops it
    EXPECT_FALSE(m->IsMouseIn());
}

// ---------------------------------------------------------------------------------------------
// Land click and child count

TEST_F(ButtonMachines, LandClickNotifiesOncePerPressOnTheLand) {
    auto* info = XalNew<TTestMouseInterfaceInfo>();
    TMouseInterfaceInfo::SetCurrent(info);
    auto* left = XalNew<TCountingEvent>();
    auto* right = XalNew<TCountingEvent>();
    auto* activate = XalNew<TCountingEvent>();
    auto* leftList = XalNew<TNewList>();
    auto* rightList = XalNew<TNewList>();
    auto* activateList = XalNew<TNewList>();
    leftList->Add(left);
    rightList->Add(right);
    activateList->Add(activate);
    bool onLand = false;
    // The lambda has no captures and cannot reach the local onLand, so a static pointer carries
    // its address.
    static bool* landFlag = nullptr;
    landFlag = &onLand;
    UiImports().PickOnDynamicLandPosition = [] { return *landFlag; };

    TXalWinControl* c = NewControl(nullptr, 0, 0, 10, 10);
    auto* m = TXalWinControlStateMachine_OneClickOnLand::CreateOneClickOnLand(
        c, activateList, Effet("Up"), nullptr, nullptr, leftList, rightList);
    TakeLog();
    struct TStep {
        bool Over, Left, Right;
    };
    // Plays one snapshot and one update per step. A press counts from the change between two
    // steps, so each sequence begins or ends with the buttons up.
    auto run = [&](std::initializer_list<TStep> steps) {
        for (const TStep& s : steps) {
            info->OverInterface = s.Over;
            SetInputAt(500, 500, s.Left, false, s.Right);
            c->UpdateTree();
        }
    };
    run({{false, false, false}, {false, true, false}, {false, true, false}, {false, false, false}});
    EXPECT_EQ(left->Count, 1);  // at press time, not repeated while held
    // Pressed over the interface, then dragged off it while held: the press keeps the side it
    // started on.
    run({{true, false, false}, {true, true, false}, {false, true, false}, {false, false, false}});
    EXPECT_EQ(left->Count, 1);  // a press that starts over the interface is not a land click
    onLand = true;  // over the minimap: the interface takes the point from the land
    run({{true, false, false}, {true, true, false}, {true, false, false}});
    EXPECT_EQ(left->Count, 2);
    onLand = false;
    run({{false, false, false}, {false, false, true}, {false, false, false}});
    EXPECT_EQ(right->Count, 1);
    EXPECT_EQ(right->LastSender, c);
    // Under the open editor a right press on the land is the editor's (it places or drags).
    auto* flags = XalNew<TCFFlags>();
    // The flag object is not handed to the machine; it takes effect by existing, and freeing it
    // below gives the right press back to the land.
    flags->FEditor = true;
    run({{false, false, true}, {false, false, false}});
    EXPECT_EQ(right->Count, 1);
    XalFree(flags);
    run({{false, false, true}, {false, false, false}});
    EXPECT_EQ(right->Count, 2);

    // Each showing activates.
    c->SetHidden(true);
    c->SetHidden(false);
    c->SetHidden(true);
    c->SetHidden(false);
    // Exactly the two showings: creating the control did not notify the list.
    EXPECT_EQ(activate->Count, 2);
    EXPECT_EQ(TakeLog(), "Up Up");
    EXPECT_EQ(m->GetState()->GetClassType(), TState_Default::StaticClass());

    // The hook reads onLand through the static pointer, so it is removed before that local goes
    // out of scope.
    UiImports().PickOnDynamicLandPosition = nullptr;
    c->Kill();
    Collect();
    for (TSuperXalObject* o : std::initializer_list<TSuperXalObject*>{left, right, activate, leftList, rightList,
                                                                      activateList})
        XalFree(o);
    TMouseInterfaceInfo::SetCurrent(nullptr);
}

// The state follows the number of children: none, one, or two and more, each with its effect.
// While disabled the count is not followed, and enabling starts again from the first state.
TEST_F(ButtonMachines, ChildCountPlaysTheEffectOfItsCountAndIgnoresDisabling) {
    TXalWinControl* c = NewControl(nullptr, 0, 0, 100, 100);
    auto* m = TXalWinControlStateMachine_NbFils::CreateNbFils(c, Effet("0"), Effet("1"), Effet("2"));
    EXPECT_EQ(TakeLog(), "0");
    for (int i = 0; i < 3; ++i) NewControl(c, 0, 0, 1, 1);
    c->UpdateTree();
    EXPECT_EQ(TakeLog(), "2");  // straight from none to several
    EXPECT_EQ(m->GetState()->GetClassType(), TXalWinControlState_2FilsEtPlus::StaticClass());
    // Disabled (an enabling accessor may say so): no disabled state, the state stays.
    c->SetDisable(true);
    // Killing a child moves the others down, so index 0 names a new child the second time, and one
    // of the three is left.
    c->GetFils(0)->Kill();
    c->GetFils(0)->Kill();
    c->UpdateTree();
    EXPECT_EQ(m->GetState()->GetClassType(), TXalWinControlState_2FilsEtPlus::StaticClass());
    c->SetDisable(false);
    c->UpdateTree();
    EXPECT_EQ(TakeLog(), "0 1");  // back through the first state
    NewControl(c, 0, 0, 1, 1);
    c->UpdateTree();
    EXPECT_EQ(TakeLog(), "2");  // two children are already several
}

// ---------------------------------------------------------------------------------------------
// The tree

TEST_F(ButtonMachines, FindControlAtPrefersTheDeepestVisibleControl) {
    TXalWinControl* root = NewControl(nullptr, 0, 0, 400, 300);
    TXalWinControl* page = NewControl(root, 100, 100, 200, 100);
    TXalWinControl* button = NewControl(page, 10, 10, 50, 20);
    TXalWinControl* plain = NewControl(page, 100, 10, 50, 20);  // no machine: never answers
    NewBoutonPlat(root);
    NewBoutonPlat(page);
    NewBoutonPlat(button);
    (void)plain;
    EXPECT_EQ(root->FindControlAt({115, 115, 0}), button);
    EXPECT_EQ(root->FindControlAt({205, 115, 0}), page);
    EXPECT_EQ(root->FindControlAt({50, 50, 0}), root);
    EXPECT_EQ(root->FindControlAt({450, 50, 0}), nullptr);
    EXPECT_EQ(root->FindControlAt({110, 110, 0}), button);  // the corner is inside
    EXPECT_EQ(root->FindControlAt({160, 110, 0}), page);   // the far edge is not

    // A hidden page covers nothing: what lies under it answers.
    page->SetHidden(true);
    EXPECT_EQ(root->FindControlAt({115, 115, 0}), root);
    root->SetHidden(true);
    EXPECT_EQ(root->FindControlAt({50, 50, 0}), nullptr);

    // A control with click events but no machine is not found; its click runs them.
    root->SetHidden(false);
    page->SetHidden(false);
    plain->SetOnClickList(ClickList);
    EXPECT_EQ(root->FindControlAt({205, 115, 0}), page);
    // Without a machine the control notifies its click list itself and passes itself as the
    // sender.
    plain->Click();
    EXPECT_EQ(ClickEvent->Count, 1);
    EXPECT_EQ(ClickEvent->LastSender, plain);
}

// The node's position is the desired corner plus the centre's share of the size, and the
// post-translation takes that share off again: 20 + 0.5 × 100 = 70, then 70 - 50 = 20.
TEST_F(ButtonMachines, PlacementAndTheCachedInverse) {
    TXalWinControl* root = NewControl(nullptr, 0, 0, 400, 300);
    TXalWinControl* c = NewControl(root, 20, 30, 100, 50);
    auto* m = static_cast<TTestPanelMobile*>(c->GetMobileGeometric());
    c->SetLocal_PropCentreX(0.5f);
    c->SetLocal_PropCentreY(0.5f);
    EXPECT_FLOAT_EQ(m->Position.x, 70);
    EXPECT_FLOAT_EQ(m->Position.y, 55);
    EXPECT_FLOAT_EQ(m->Position.z, 1);
    EXPECT_FLOAT_EQ(m->Post.x, -50);
    EXPECT_FLOAT_EQ(m->Post.y, -25);
    // The corner is on the screen at (20, 30), so (25, 35) becomes (5, 5).
    TD3DVector local = c->ScreenToLocal({25, 35, 0});
    EXPECT_FLOAT_EQ(local.x, 5);
    EXPECT_FLOAT_EQ(local.y, 5);

    // A size change alone keeps the translation.
    c->SetLocal_Width(200);
    EXPECT_FLOAT_EQ(m->Position.x, 70);
    // The new width enters when the control is placed again: 40 + 0.5 × 200 = 140.
    c->SetDesiredPosition(40, 30, 0);
    EXPECT_FLOAT_EQ(m->Position.x, 140);

    // A scrolled parent moves the child's frame: the inverse is computed anew.
    EXPECT_TRUE(c->ContainsScreenPoint({45, 35, 0}));
    // The child now starts at y 130 instead of 30, though nothing was set on the child itself. An
    // inverse kept from the call above would still accept (45, 35).
    root->SetDesiredPosition(0, 100, 0);
    EXPECT_FALSE(c->ContainsScreenPoint({45, 35, 0}));
    EXPECT_TRUE(c->ContainsScreenPoint({45, 135, 0}));
}

// Both actions are made on an ancestor and looked for in the grandchild, its machine and its
// display node.
TEST_F(ButtonMachines, HidingAndKillingTakeTheSubtree) {
    TXalWinControl* root = NewControl(nullptr, 0, 0, 400, 300);
    TXalWinControl* child = NewControl(root, 10, 10, 100, 50);
    TXalWinControl* grandChild = NewControl(child, 0, 0, 10, 10);
    auto* m = NewBoutonPlat(grandChild);
    TakeLog();
    child->SetHidden(true);
    EXPECT_FALSE(grandChild->IsVisible());
    // Hiding an ancestor resets the machine without entering its first state.
    EXPECT_EQ(StateName(m), "Plat_Normal_Init");
    EXPECT_EQ(TakeLog(), "");
    child->SetHidden(false);
    // Showing enters the first state at once, without an update.
    EXPECT_EQ(TakeLog(), "Plat");

    // Fetched while the control is alive, to follow the node after the kill.
    TMobile* mobile = grandChild->GetMobile();
    root->Kill();
    EXPECT_TRUE(child->IsGone());
    EXPECT_TRUE(grandChild->IsGone());
    // Either stage will do: the node may still be dying when the kill returns.
    EXPECT_TRUE(mobile->IsDying() || mobile->IsXalDead());
    EXPECT_TRUE(m->IsXalDead());
}

}  // namespace
