/*
 * Keeps one icon child for each special aptitude that the selected units share, brought up to date
 * on Update. CollectAptitudes intersects the units' lists, AddNewIcons makes nodes and icons for
 * the newcomers, and RemoveStaleIcons then drops the nodes no longer wanted. These passes compare
 * sets through the Mark field of the aptitude objects: a pass draws a fresh sequence number,
 * stamps one set with it and tests the other. The stamps sit in the shared objects themselves, so
 * two passes must not be interleaved.
 */
#include "ui/controls/AptitudeBar.h"

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "render/world/graphics/GraphicCarac.h"
#include "ui/frames/IFControl.h"
#include "units/aptitudes/Aptitudes.h"
#include "units/aptitudes/RallyPoint.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"

XAL_IMPLEMENT_CLASS(TXalListNodeForSpecialAptitudeSkullRing)
XAL_IMPLEMENT_CLASS(TXalWinControl_SpecialAptitudeSkullRing)

void TXalListNodeForSpecialAptitudeSkullRing::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FIcon = XalNew<TKillableList_OneKillableXalObject>();
}
void TXalListNodeForSpecialAptitudeSkullRing::ReleaseResources() {
    XalFreeAndNil(FIcon);
    TSuperXalObject::ReleaseResources();
}
// The cast is unchecked: SetIcon alone fills the holder, and it takes nothing but a
// TXalWinControl.
TXalWinControl* TXalListNodeForSpecialAptitudeSkullRing::GetIcon() const {
    return FIcon ? static_cast<TXalWinControl*>(FIcon->GetObject()) : nullptr;
}
void TXalListNodeForSpecialAptitudeSkullRing::SetIcon(TXalWinControl* icon) {
    if (FIcon) FIcon->SetObject(icon);
}

// Appends to out without clearing it. True with nothing added means a unit that has a machine but
// no aptitudes; false means a unit that cannot be compared, and CollectAptitudes treats the two
// differently.
bool TXalWinControl_SpecialAptitudeSkullRing::ListUnitAptitudes(TunitBalise* unit,
                                                                 std::vector<TSpecialAptitudeSkullRing*>& out) {
    if (!unit || !UnitAnimStateMachine(unit)) return false;
    // The aptitudes come with the unit type's model.
    auto* type = dynamic_cast<TTypeWarrior*>(unit->GetUnitType());
    auto* graphics = type ? dynamic_cast<TGraphicDescriptor*>(type->GraphicDescriptor) : nullptr;
    TNewList* list = graphics && graphics->GraphicCarac ? graphics->GraphicCarac->SpecialAptitudeList : nullptr;
    if (list)
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* a = dynamic_cast<TSpecialAptitudeSkullRing*>(list->GetItem(i))) out.push_back(a);
    return true;
}

void TXalWinControl_SpecialAptitudeSkullRing::CollectAptitudes(std::vector<TSpecialAptitudeSkullRing*>& list) {
    TSelectionForUnitHandler* h = TSelectionForUnitHandler::Global();
    if (!h) return;
    const std::vector<TunitBalise*> units = FormationUnits(h->GetSelectedUnits());
    if (units.empty()) return;
    TunitBalise* first = units.front();
    const TCFFlags* flags = CFFlags();
    // Only the first unit's camp is tested, not those of the others.
    const bool allowed = (flags && flags->FUltraControl) || TCamp::AreAllied(first->GetCamp(), WorldContext().LocalCamp);
    std::vector<TSpecialAptitudeSkullRing*> candidates;
    if (!allowed || !ListUnitAptitudes(first, candidates)) return;
    for (size_t i = 1; i < units.size() && !candidates.empty(); ++i) {
        std::vector<TSpecialAptitudeSkullRing*> own;
        // A unit without a machine does not narrow the result, whereas one with a machine and no
        // aptitudes empties it.
        if (!ListUnitAptitudes(units[i], own)) continue;
        // With candidates A, B, C and a unit owning B, C, D, those last three get the new number;
        // A keeps an older one and is erased, leaving B, C.
        const int32_t mark = NextSequenceNumber();
        for (TSpecialAptitudeSkullRing* a : own) a->Mark = mark;
        std::erase_if(candidates, [mark](TSpecialAptitudeSkullRing* a) { return a->Mark != mark; });
    }
    list.insert(list.end(), candidates.begin(), candidates.end());
}

void TXalWinControl_SpecialAptitudeSkullRing::Update() {
    std::vector<TSpecialAptitudeSkullRing*> list;
    CollectAptitudes(list);
    AddNewIcons(list);
    if (IsGone()) return;
    RemoveStaleIcons(list);
    TXalWinControl::Update();
}

void TXalWinControl_SpecialAptitudeSkullRing::AddNewIcons(const std::vector<TSpecialAptitudeSkullRing*>& list) {
    const int32_t mark = NextSequenceNumber();
    // Stamping the aptitudes that already have a node makes the loop below skip them; stamping
    // each newcomer too keeps a duplicate in the list from getting two nodes.
    for (TXalListNodeForSpecialAptitudeSkullRing* n : FNodes) n->Aptitude->Mark = mark;
    for (TSpecialAptitudeSkullRing* a : list) {
        if (a->Mark == mark) continue;
        a->Mark = mark;
        auto* node = XalNew<TXalListNodeForSpecialAptitudeSkullRing>();
        node->Aptitude = a;
        FNodes.push_back(node);
        // An aptitude that names no icon is kept without one, so that it is not tried again.
        auto* icone = dynamic_cast<TIFControl*>(a->Icone);
        if (!icone) {
            SendDebugMessage("Interface : l'aptitude " + a->ClassName() + " n'a pas d'Icone");
            continue;
        }
        node->SetIcon(icone->InstantiateChild(icone, this));
        if (IsGone()) return;
    }
}

void TXalWinControl_SpecialAptitudeSkullRing::RemoveStaleIcons(const std::vector<TSpecialAptitudeSkullRing*>& list) {
    // A new number is needed: AddNewIcons left its own on old and new aptitudes alike, so reusing
    // it would keep every node.
    const int32_t mark = NextSequenceNumber();
    for (TSpecialAptitudeSkullRing* a : list) a->Mark = mark;
    std::erase_if(FNodes, [mark](TXalListNodeForSpecialAptitudeSkullRing* n) {
        if (n->Aptitude->Mark == mark) return false;
        if (TXalWinControl* icon = n->GetIcon()) icon->Kill();
        XalFree(n);
        return true;
    });
}

// Frees the nodes without killing their icons. OnKill and ReleaseResources both call this, and the
// clear leaves the later call nothing to free again.
void TXalWinControl_SpecialAptitudeSkullRing::FreeNodes() {
    for (TXalListNodeForSpecialAptitudeSkullRing* n : FNodes) XalFree(n);
    FNodes.clear();
}

void TXalWinControl_SpecialAptitudeSkullRing::OnKill() {
    FreeNodes();
    TXalWinControl::OnKill();
}

void TXalWinControl_SpecialAptitudeSkullRing::ReleaseResources() {
    FreeNodes();
    TXalWinControl::ReleaseResources();
}
