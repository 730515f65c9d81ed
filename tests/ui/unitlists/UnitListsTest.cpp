// Controls whose icons mirror lists of units (the selection panel, a warp's contents) and the
// special-aptitude bar, on real units and the player's selection: rows, deaths, the big icon of
// a lone unit, Ctrl and Shift on the icons, a transport's checks and use orders, types that name
// no icon, and the aptitudes that every selected unit shares.

#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "render/world/graphics/GraphicCarac.h"
#include "tests/units/UnitsFixture.h"
#include "ui/UiClasses.h"
#include "ui/controls/AptitudeBar.h"
#include "ui/frames/IFControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "ui/unitlists/UnitListControls.h"
#include "units/anim/requests/AnimStateRequestor.h"
#include "units/aptitudes/Aptitudes.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"
#include "units/warps/Warp.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// An animation machine that holds a warp.
class TUnitListTestMachine : public TSuperXalObject, public IIWithWarp {
    XAL_CLASS(TUnitListTestMachine, TSuperXalObject)
public:
    IIWarp* GetWarp() override { return Warp; }
    TWarp* Warp = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TUnitListTestMachine)

class UnitListsTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterUiClasses();
            registered = true;
        }
        TUserInputDependantObject_Handler::Create();
        Handler = TSelectionForUnitHandler::Create<TSelectionForUnitHandlerKardun>();
        TypeA = Type("WKMarine", Carac(true, true));
        TypeB = Type("WKMarine", Carac(true, true));
        Holder = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>({100, 100, 0}, Rouge,
                                                                                           {1, 0, 0});
        // The panels hang under it: shown, as the interface scene's root is.
        Holder->GetMobilePosition()->SetVisible(true);
        Modele = Def<TIFControl>(20, 20);
        Roots = XalNew<TKillableList>();
        Keys(false, false);
    }
    void TearDown() override {
        // Killed roots leave the list by themselves.
        while (!Roots->IsEmpty()) {
            Roots->First();
            Roots->GetCurrent()->Kill();
        }
        XalFreeAndNil(Roots);
        Collect();
        for (TWarp* w : Warps) XalFree(w);
        KillAllUnits();
        for (TSuperXalObject* o : Later) XalFree(o);
        for (TSuperXalObject* o : Made) XalFree(o);
        SetCurrentUserInputState(nullptr);
        XalFreeAndNil(State);
        XalFree(TSelectionForUnitHandler::Global());
        XalFree(TUserInputDependantObject_Handler::Global());
        UnitsFixture::TearDown();
    }

    // Definitions are named, as data's are; the test frees them after the controls.
    template <class T> T* Def(float w, float h) {
        T* d = XalNew<T>();
        Db->AddObject("UnitListsTest/D" + std::to_string(Made.size()), d);
        Made.push_back(d);
        d->Width = w;
        d->Height = h;
        return d;
    }
    template <class T> T* List(float w, float h, TIFControl* modele) {
        T* d = Def<T>(w, h);
        d->Modele = modele;
        return d;
    }
    template <class T = TXalWinControlSynchroWithFL> T* Root(TIFControl* d) {
        TXalWinControl* c = d->InstantiateRoot(Holder->GetMobilePosition());
        if (c) Roots->Add(c);
        return dynamic_cast<T*>(c);
    }
    TUnitBaliseWarrior* Warrior(TTypeWarrior* type, TCamp* camp = nullptr) {
        return static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, camp ? camp : Rouge));
    }
    TUnitListTestMachine* Machine(TUnitBaliseWarrior* u) {
        auto* m = XalNew<TUnitListTestMachine>();
        Later.push_back(m);
        u->SetAnimStateMachine(m);
        return m;
    }
    TInterfaceDescriptor_SkullRing* Descriptor(TTypeWarrior* type, TIFControl* small, TIFControl* big) {
        auto* d = XalNew<TInterfaceDescriptor_SkullRing>();
        Later.push_back(d);
        d->Selection_PetiteIcone = small;
        d->Selection_GrandeIcone = big;
        type->InterfaceDescriptor = d;
        return d;
    }
    void Select(std::initializer_list<TunitBalise*> units) {
        Handler->DeselectAll();
        for (TunitBalise* u : units) u->SetSelectionState(false);  // false: selected
    }
    std::vector<TunitBalise*> Selected() const { return FormationUnits(Handler->GetSelectedUnits()); }
    void Keys(bool ctrl, bool shift) {
        uint8_t keys[256] = {};
        if (ctrl) keys[platform::kVkControl] = 0x80;
        if (shift) keys[platform::kVkShift] = 0x80;
        SetCurrentUserInputState(nullptr);
        XalFreeAndNil(State);
        State = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        SetCurrentUserInputState(State);
    }
    // The icon that stands for the unit; nil when none.
    static TXalWinControl* IconOf(TXalWinControl* list, TunitBalise* u) {
        for (int i = 0; i < list->GetFilsCount(); ++i)
            if (TXalWinControlSynchroWithFL::GetChildUnit(list->GetFils(i)) == u) return list->GetFils(i);
        return nullptr;
    }
    static std::vector<std::pair<float, float>> Places(TXalWinControl* list) {
        std::vector<std::pair<float, float>> p;
        for (int i = 0; i < list->GetFilsCount(); ++i) p.emplace_back(list->GetFils(i)->GetLocal_Left(), list->GetFils(i)->GetLocal_Top());
        return p;
    }
    using P = std::vector<std::pair<float, float>>;

    TSelectionForUnitHandler* Handler = nullptr;
    TTypeWarrior* TypeA = nullptr;
    TTypeWarrior* TypeB = nullptr;
    TunitBalise* Holder = nullptr;
    TIFControl* Modele = nullptr;
    TUserInputStateOnCreationTime* State = nullptr;
    TKillableList* Roots = nullptr;
    std::vector<TSuperXalObject*> Made, Later;
    std::vector<TWarp*> Warps;
};

TEST_F(UnitListsTest, SelectionPanelFollowsTheSelectionAndNarrowsIt) {
    TUnitBaliseWarrior* a1 = Warrior(TypeA);
    TUnitBaliseWarrior* a2 = Warrior(TypeA);
    TUnitBaliseWarrior* b1 = Warrior(TypeB);
    TUnitBaliseWarrior* b2 = Warrior(TypeB);
    TIFControl* big = Def<TIFControl>(40, 40);
    Descriptor(TypeA, nullptr, big);  // no small icon: the panel's model
    auto* panel = Root<TXalWinControlForInterfaceSelection>(List<TIFControlForSelection>(50, 60, Modele));
    ASSERT_NE(panel, nullptr);

    // Rows from the bottom, two icons a row.
    Select({a1, a2, b1, b2});
    panel->UpdateTree();
    EXPECT_EQ(panel->GetFilsCount(), 4);
    EXPECT_EQ(Places(panel), (P{{0, 40}, {20, 40}, {0, 20}, {20, 20}}));

    // A death takes its icon at the next update; the rows close up.
    b2->Kill();
    panel->UpdateTree();
    EXPECT_EQ(IconOf(panel, b2), nullptr);
    EXPECT_EQ(Places(panel), (P{{0, 40}, {20, 40}, {0, 20}}));

    // Ctrl checks every icon of the type; with Shift held nothing is narrowed yet.
    Keys(true, true);
    panel->GetAutomate()->Check(IconOf(panel, a1));
    EXPECT_EQ(panel->GetAutomate()->GetCount(), 2);
    panel->UpdateTree();
    EXPECT_EQ(Selected().size(), 3u);
    // Ctrl also unchecks the whole type; Shift alone checks one icon.
    panel->GetAutomate()->Uncheck(IconOf(panel, a2));
    EXPECT_EQ(panel->GetAutomate()->GetCount(), 0);
    Keys(false, true);
    panel->GetAutomate()->Check(IconOf(panel, a1));
    panel->GetAutomate()->Check(IconOf(panel, b1));
    EXPECT_EQ(panel->GetAutomate()->GetCount(), 2);
    panel->UpdateTree();
    EXPECT_EQ(Selected().size(), 3u);
    // Releasing Shift narrows the selection to the checked icons.
    Keys(false, false);
    panel->UpdateTree();
    EXPECT_EQ(Selected(), (std::vector<TunitBalise*>{a1, b1}));
    EXPECT_EQ(panel->GetFilsCount(), 2);
    EXPECT_EQ(panel->GetAutomate()->GetCount(), 0);

    // One click without Shift: at once, and a lone unit gets its type's big icon, top-left.
    panel->GetAutomate()->Check(IconOf(panel, a1));
    panel->UpdateTree();
    EXPECT_EQ(Selected(), (std::vector<TunitBalise*>{a1}));
    EXPECT_TRUE(panel->IsSingleUnitMode());
    ASSERT_EQ(panel->GetFilsCount(), 1);
    EXPECT_EQ(big->GetInstanceList()->Count(), 1);
    EXPECT_EQ(Places(panel), (P{{0, 0}}));
    EXPECT_EQ(panel->GetFils(0)->GetLocal_Width(), 40);

    // Back to two units: small icons again, made anew.
    a2->SetSelectionState(false);
    panel->UpdateTree();
    EXPECT_FALSE(panel->IsSingleUnitMode());
    EXPECT_EQ(big->GetInstanceList()->Count(), 0);
    EXPECT_EQ(panel->GetFilsCount(), 2);
}

TEST_F(UnitListsTest, MissingIconsFallBackToTheModelOrGiveNone) {
    TUnitBaliseWarrior* a = Warrior(TypeA);
    TUnitBaliseWarrior* b = Warrior(TypeB);
    Descriptor(TypeA, nullptr, nullptr);
    // A descriptor of the kind that names no icons at all.
    auto* plain = XalNew<TInterfaceDescriptor>();
    Later.push_back(plain);
    TypeB->InterfaceDescriptor = plain;
    Select({a, b});

    auto* panel = Root(List<TIFControlForSelection>(100, 20, Modele));
    panel->UpdateTree();
    EXPECT_EQ(panel->GetFilsCount(), 2);
    EXPECT_EQ(Modele->GetInstanceList()->Count(), 2);

    // Without a model the definition says so once made, and the list stays empty.
    const uint64_t shown = Dialogs.Headless.ShownCount();
    auto* bare = Root(List<TIFControlForSelection>(100, 20, nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Dialogs.Headless.ShownCount(), shown + 1);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("Modele"), std::string::npos);
    bare->UpdateTree();
    EXPECT_EQ(bare->GetFilsCount(), 0);
}

TEST_F(UnitListsTest, WarpIconsMirrorTheUnitsInside) {
    TUnitBaliseWarrior* owner = Warrior(TypeA);
    TUnitListTestMachine* m = Machine(owner);
    m->Warp = TWarp::Create(owner);
    Warps.push_back(m->Warp);
    TUnitBaliseWarrior* a = Warrior(TypeA);
    TUnitBaliseWarrior* b = Warrior(TypeB);
    TUnitBaliseWarrior* c = Warrior(TypeA);
    TIFControl* small = Def<TIFControl>(10, 10);
    Descriptor(TypeB, small, nullptr);
    m->Warp->AddUnit(a);
    m->Warp->AddUnit(b);
    m->Warp->AddUnit(c);

    auto* def = List<TIFControlForWarp>(50, 50, Modele);
    auto* ownerList = XalNew<TFormationList_OneUnitBalise>();
    Later.push_back(ownerList);
    ownerList->SetUnitBalise(owner);
    def->ParamObject = ownerList;
    auto* warp = Root<TXalWinControlForWarp>(def);
    ASSERT_NE(warp, nullptr);
    warp->UpdateTree();
    // Rows from the top, always the list model's size; b's type names its own small icon.
    ASSERT_EQ(warp->GetFilsCount(), 3);
    EXPECT_EQ(Places(warp), (P{{0, 0}, {20, 0}, {0, 20}}));
    EXPECT_EQ(small->GetInstanceList()->Count(), 1);
    EXPECT_EQ(IconOf(warp, b)->GetLocal_Width(), 10);

    a->Kill();
    warp->UpdateTree();
    EXPECT_EQ(warp->GetFilsCount(), 2);
    EXPECT_EQ(IconOf(warp, a), nullptr);
    EXPECT_EQ(Places(warp), (P{{0, 0}, {20, 0}}));

    def->ParamObject = nullptr;
}

TEST_F(UnitListsTest, TransportPanelChecksWhatTheCarrierUsesAndCtrlOrdersAType) {
    TUnitBaliseWarrior* owner = Warrior(TypeA);
    TUnitListTestMachine* m = Machine(owner);
    m->Warp = TWarp::Create(owner);
    Warps.push_back(m->Warp);
    TUnitBaliseWarrior* a = Warrior(TypeA);
    TUnitBaliseWarrior* b = Warrior(TypeB);
    TUnitBaliseWarrior* c = Warrior(TypeA);
    for (TunitBalise* u : {a, b, c}) m->Warp->AddUnit(u);
    auto* def = List<TIFControlForTransport>(60, 20, Modele);
    auto* ownerList = XalNew<TFormationList_OneUnitBalise>();
    Later.push_back(ownerList);
    ownerList->SetUnitBalise(owner);
    def->ParamObject = ownerList;
    auto* transport = Root<TXalWinControlForTransport>(def);
    ASSERT_NE(transport, nullptr);
    transport->UpdateTree();
    ASSERT_EQ(transport->GetFilsCount(), 3);
    EXPECT_EQ(transport->GetAutomate()->GetCount(), 0);

    // The carrier already uses b: Ctrl on a's icon adds every unit of a's type to that order.
    auto* carriers = XalNew<TFormationList>();
    auto* targets = XalNew<TFormationList>();
    carriers->Add(owner);
    targets->Add(b);
    owner->SetOrderInterfaceParam(TOrderInterfaceParam::CreateUtilise(carriers, false, targets));
    XalFree(carriers);
    XalFree(targets);
    Keys(true, false);
    transport->GetAutomate()->Check(IconOf(transport, a));
    EXPECT_EQ(transport->GetAutomate()->GetCount(), 2);
    TFormationList* used = owner->GetOrderInterfaceParam()->GetTargets();
    EXPECT_EQ(used->Count(), 3);
    EXPECT_TRUE(used->Contains(a) && used->Contains(c));
    Keys(false, false);

    // What shows checked is what the carrier's current use request names, whatever was clicked.
    TAnimStateRequestor* requestor = TAnimStateRequestor::Create(owner);
    requestor->AddUtiliseRequest(b, true);
    transport->UpdateTree();
    EXPECT_EQ(transport->GetAutomate()->GetCount(), 1);
    EXPECT_TRUE(transport->GetAutomate()->IsChecked(IconOf(transport, b)));
    requestor->RequestFollowFormation();
    transport->UpdateTree();
    EXPECT_EQ(transport->GetAutomate()->GetCount(), 0);
    XalFree(requestor);
    def->ParamObject = nullptr;
}

TEST_F(UnitListsTest, AptitudeBarShowsWhatEverySelectedUnitShares) {
    // Two types whose models list aptitudes, two of them the same objects.
    auto* move = XalNew<TSpecialAptitudeMove>();
    auto* stop = XalNew<TSpecialAptitudeStop>();
    auto* attack = XalNew<TSpecialAptitudeAttack>();
    auto* noIcon = XalNew<TSpecialAptitudeStop>();
    for (TSuperXalObject* o : std::initializer_list<TSuperXalObject*>{move, stop, attack, noIcon}) Later.push_back(o);
    move->Icone = Def<TIFControl>(10, 10);
    stop->Icone = Def<TIFControl>(10, 10);
    attack->Icone = Def<TIFControl>(10, 10);
    TUnitBaliseWarrior* a = Warrior(TypeA);
    TUnitBaliseWarrior* b = Warrior(TypeB);
    TUnitBaliseWarrior* enemy = Warrior(TypeA, Bleu);
    TUnitBaliseWarrior* idle = Warrior(TypeB);  // no machine: left out of the comparison
    for (TUnitBaliseWarrior* u : {a, b, enemy}) Machine(u);
    std::vector<TNewList*> lists;
    auto model = [&](TTypeWarrior* type, std::initializer_list<TSpecialAptitudeSkullRing*> aptitudes) {
        auto* graphics = XalNew<TGraphicDescriptor>();
        graphics->GraphicCarac = XalNew<TGraphicCarac>();
        graphics->GraphicCarac->SpecialAptitudeList = XalNew<TNewList>();
        for (TSpecialAptitudeSkullRing* x : aptitudes) graphics->GraphicCarac->SpecialAptitudeList->Add(x);
        lists.push_back(graphics->GraphicCarac->SpecialAptitudeList);
        type->GraphicDescriptor = graphics;
        Later.push_back(graphics);
    };
    model(TypeA, {move, attack, stop, noIcon});
    model(TypeB, {stop, move});

    auto* bar = Root<TXalWinControl_SpecialAptitudeSkullRing>(Def<TIFControl_SpecialAptitudeSkullRing>(100, 10));
    ASSERT_NE(bar, nullptr);
    struct TRow {
        std::vector<TunitBalise*> Selection;
        std::vector<TSpecialAptitudeSkullRing*> Shown;
        int Icons;
    };
    const TRow rows[] = {
        {{a}, {move, attack, stop, noIcon}, 3},  // an aptitude without Icone shows nothing
        {{a, b}, {move, stop}, 2},               // the first unit's order
        {{a, idle, b}, {move, stop}, 2},
        {{enemy, a}, {}, 0},
        {{}, {}, 0},
        {{b, a}, {stop, move}, 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Selection.size());
        Handler->DeselectAll();
        for (TunitBalise* u : row.Selection) u->SetSelectionState(false);
        std::vector<TSpecialAptitudeSkullRing*> shown;
        bar->CollectAptitudes(shown);
        EXPECT_EQ(shown, row.Shown);
        bar->UpdateTree();
        EXPECT_EQ(bar->GetFilsCount(), row.Icons);
        EXPECT_EQ(bar->GetIconCount(), static_cast<int>(row.Shown.size()));
    }
    // The icons of aptitudes still shown are kept, not made again.
    EXPECT_EQ(dynamic_cast<TIFControl*>(move->Icone)->GetInstanceList()->Count(), 1);

    bar->Kill();
    Collect();
    for (TNewList* l : lists) l->Clear();
}
