/*
 * Turns clicks and dragged rectangles, with their modifier keys, into a set of units to select.
 * Update and OnSelectionEnd both go through CollectUnits, the first to highlight candidates and
 * the second to select them. CollectUnits has MakeRequest gather keys, mouse and current selection
 * into one request, and Resolve then chooses the rule that builds the new set. A shared selection
 * handler takes the result: the touch stamp is advanced, the units are added, and those left
 * untouched are dropped, in that order.
 */
#include "ui/selection/RectangleSelectionHandler.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "effects/types/TypeWarrior.h"
#include "ui/UiContext.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/GroupeNiveauDeSelection.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"

XAL_IMPLEMENT_CLASS(TRectangleSelectionHandler)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRectangleSelectionHandlerWarband)
void TRectangleSelectionHandlerWarband::BindProperties(TPropertyBinder<TRectangleSelectionHandlerWarband>& b) {
    using T = TRectangleSelectionHandlerWarband;
    // These four properties hand out notify-event objects, not states. AfterConstruction ties each
    // to its Handle method, so firing the event is what does the work.
    b.readonly("SetActif", &T::GetSetActif);
    b.readonly("SetInactif", &T::GetSetInactif);
    b.readonly("OnLeftClick", &T::GetOnLeftClick);
    b.readonly("SelectAllUnitDansEcranDeTypeInSender", &T::GetSelectAllOfType);
}

namespace {
using TUnits = std::vector<TunitBalise*>;

// A nil list gives no units. Dying and dead units are dropped here, so the rules that work on the
// rectangle or the screen need not test for them.
TUnits NewListUnits(TNewList* list) {
    TUnits out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        auto* u = dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(list->GetItem(i)));
        if (u && !u->IsDying() && !u->IsXalDead()) out.push_back(u);
    }
    return out;
}

bool Has(const TUnits& list, TunitBalise* u) { return std::find(list.begin(), list.end(), u) != list.end(); }

TUnits Without(const TUnits& list, const TUnits& removed) {
    // The set makes each lookup cheap, while the walk over the list keeps the order of the units
    // that remain.
    const std::unordered_set<TunitBalise*> gone(removed.begin(), removed.end());
    TUnits out;
    for (TunitBalise* u : list)
        if (!gone.count(u)) out.push_back(u);
    return out;
}

void Append(TUnits& list, const TUnits& more) { list.insert(list.end(), more.begin(), more.end()); }

void FillFormation(TFormationList* out, const TUnits& units) {
    // Units are added behind what the formation already holds; callers clear it first when they
    // want just these.
    if (!out) return;
    for (TunitBalise* u : units) out->AddLast(u);
}
}  // namespace

void TruncateUnits(std::vector<TunitBalise*>& list, int32_t n) {
    // Nil entries go before the count, so that they take up none of the n places.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    // Zero and negative counts are normal input: callers pass the room left in the selection,
    // which can be 0. The units kept are the first n.
    if (n <= 0) list.clear();
    else if (static_cast<int32_t>(list.size()) > n) list.resize(static_cast<size_t>(n));
}

// ---------------------------------------------------------------------------------------------
// TRectangleSelectionHandler

void TRectangleSelectionHandler::AfterConstruction() {
    TSuperRectangleSelectionHandler::AfterConstruction();
    // Both lists live as long as the handler and are cleared before each use.
    FHighlightCandidates = XalNew<TFormationList>();
    FSelectionResult = XalNew<TFormationList>();
}

void TRectangleSelectionHandler::ReleaseResources() {
    XalFreeAndNil(FHighlightCandidates);
    XalFreeAndNil(FSelectionResult);
    TSuperRectangleSelectionHandler::ReleaseResources();
}

void TRectangleSelectionHandler::OnSelectionBegin() {
    TVirtualUserInputState* state = CurrentUserInputState();
    // Read at the press and kept for the release, where OnSelectionEnd uses it and then resets it.
    FDoubleClickAtStart = state && state->GetIsDoubleClick();
}

void TRectangleSelectionHandler::OnSelectionEnd() {
    if (WorkList()) WorkList()->Clear();
    TSurfaceDeSelection* surface = GetCurrentSurfaceDeSelection();
    // Brings the rectangle to the final mouse position before its units are collected.
    if (surface) surface->UpdateToCursor();
    // A selection of its own: units it does not touch now are the ones it drops, even when an
    // earlier release ran in the same task run.
    TSelectionForUnitHandler::AdvanceTouchStamp();
    FSelectionResult->Clear();
    // A surface that still counts as a click, or no surface at all, asks for the unit under the
    // mouse instead of a rectangle.
    CollectUnits(FSelectionResult, surface && !surface->IsClick(), FDoubleClickAtStart);
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    // An empty result changes nothing, so a click on bare ground keeps the current selection.
    if (!FSelectionResult->IsEmpty() && handler) {
        handler->AddToSelection(FSelectionResult);
        // Must follow the adding: the units just added are touched, and the rest of the old
        // selection is what goes.
        handler->DeselectUntouched();
        FSelectionChanged = false;
        OnSelectionChanged();
    }
    // Hidden after the collecting, which still reads the surface's rectangle.
    if (surface) surface->Hide();
    FDoubleClickAtStart = false;
}

void TRectangleSelectionHandler::Update() {
    TSurfaceDeSelection* surface = GetCurrentSurfaceDeSelection();
    if (surface && surface->ShouldTrack()) {
        // While the surface is tracking, an open selection just follows the cursor.
        if (GetSelectionIsOn()) surface->UpdateToCursor();
    } else if (GetSelectionIsOn()) {
        // An open selection that the surface no longer tracks is taken as released.
        EndSelection();
    }
    FHighlightCandidates->Clear();
    // Tested again because the selection may have ended a few lines above. The double click is
    // passed as false, so the highlight shows the single-click result.
    if (GetSelectionIsOn()) CollectUnits(FHighlightCandidates, surface && !surface->IsClick(), false);
    else CollectUnits(FHighlightCandidates, false, false);
    // The highlight always shows what a release would select, modifiers included.
    if (THighLightForUnitHandler* highlight = THighLightForUnitHandler::Global())
        highlight->Highlight(FHighlightCandidates);
}

// ---------------------------------------------------------------------------------------------
// TRectangleSelectionHandlerWarband

TRectangleSelectionHandlerWarband* TRectangleSelectionHandlerWarband::Create(TSuperCameraNavigator* camera,
                                                                             TSurfaceDeSelection* surface,
                                                                             TXalViewport* viewport) {
    auto* h = TSuperRectangleSelectionHandler::Create<TRectangleSelectionHandlerWarband>(camera, surface, viewport);
    TUiContext& ui = UiContext();
    // The former handler is freed, unless the slot already holds the new one.
    if (ui.RectangleSelectionHandler && ui.RectangleSelectionHandler != h) XalFree(ui.RectangleSelectionHandler);
    ui.RectangleSelectionHandler = h;
    XalRegisterInQDLDatabase(h, "SYSTEM/RectangleSelectionHandler");
    return h;
}

TRectangleSelectionHandlerWarband* TRectangleSelectionHandlerWarband::Global() {
    return UiContext().RectangleSelectionHandler;
}

void TRectangleSelectionHandlerWarband::AfterConstruction() {
    TRectangleSelectionHandler::AfterConstruction();
    // The index is the preference, lowest first. LevelOf and SelectFromRectangle stop at the first
    // level that accepts, so the order of these lines decides who wins.
    FLevels[0] = XalNew<TGroupeNiveauDeSelection_SoldatAmisPetit>();
    FLevels[1] = XalNew<TGroupeNiveauDeSelection_SoldatAmisGros>();
    FLevels[2] = XalNew<TGroupeNiveauDeSelection_BatimentAmis>();
    FLevels[3] = XalNew<TGroupeNiveauDeSelection_Decors>();
    FLevels[4] = XalNew<TGroupeNiveauDeSelection_Ennemis>();
    using T = TRectangleSelectionHandlerWarband;
    // The events hold this handler as their target, so they are freed with it in ReleaseResources.
    SetActifEvent = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&T::HandleSetActif>(this));
    SetInactifEvent = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&T::HandleSetInactif>(this));
    OnLeftClickEvent = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&T::HandleLeftClick>(this));
    SelectAllOfTypeEvent =
        XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&T::HandleSelectAllOfType>(this));
}

void TRectangleSelectionHandlerWarband::ReleaseResources() {
    // Taken by reference, so the array entries themselves become nil.
    for (TGroupeNiveauDeSelection*& l : FLevels) XalFreeAndNil(l);
    XalFreeAndNil(SetActifEvent);
    XalFreeAndNil(SetInactifEvent);
    XalFreeAndNil(OnLeftClickEvent);
    XalFreeAndNil(SelectAllOfTypeEvent);
    if (UiContext().RectangleSelectionHandler == this) UiContext().RectangleSelectionHandler = nullptr;
    TRectangleSelectionHandler::ReleaseResources();
    // Freed last, so the surface is still alive while the base class releases its own things.
    XalFreeAndNil(FOwnedSurface);
}

void TRectangleSelectionHandlerWarband::HandleSetActif(TSuperXalObject*, int32_t) { SetInactif(false); }
// The qualified call goes straight to the base version and passes by an override.
void TRectangleSelectionHandlerWarband::HandleSetInactif(TSuperXalObject*, int32_t) { TSuperRectangleSelectionHandler::SetInactif(true); }
void TRectangleSelectionHandlerWarband::HandleLeftClick(TSuperXalObject*, int32_t) { BeginIfInScene(); }

void TRectangleSelectionHandlerWarband::HandleSelectAllOfType(TSuperXalObject* sender, int32_t) {
    TSuperXalObject* type = sender;
    // The sender may be a unit, which stands for its type, or the type itself.
    if (auto* unit = dynamic_cast<TunitBalise*>(sender)) type = unit->GetUnitType();
    SelectAllUnitDansEcranDeType(type);
}

void TRectangleSelectionHandlerWarband::BeginIfInScene() {
    TVirtualUserInputState* state = CurrentUserInputState();
    // A press outside the 3D scene, or without input state, starts no selection.
    if (state && state->IsMouseInScene3D()) BeginSelection();
}

int32_t TRectangleSelectionHandlerWarband::GetMaxSelection() {
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    // The handler's limit is used when there is one, and the built-in constant otherwise.
    return handler ? handler->GetMaxSelection() : TSelectionForUnitHandler::kMaxSelection;
}

TGroupeNiveauDeSelection* TRectangleSelectionHandlerWarband::GetLevel(int32_t i) const {
    return (i >= 0 && i < kLevelCount) ? FLevels[i] : nullptr;
}

int32_t TRectangleSelectionHandlerWarband::LevelOf(TunitBalise* unit) {
    if (!unit) return -1;
    // The enemy level, index 4, is left out. An enemy therefore gets -1, like a unit that no level
    // accepts, and never counts as a soldier to add to a selection.
    for (int32_t i = 0; i < 4; ++i)
        if (FLevels[i]->Accepts(unit)) return i;
    return -1;
}

// Gives the most preferred level among the selected units: levels 1, 3 and 0 give 0. The answer is
// -1 for an empty selection or one with no unit of the first four levels.
int32_t TRectangleSelectionHandlerWarband::SelectionLevel(const TSelectionRequest& q) {
    int32_t best = -1;
    for (TunitBalise* u : q.Selected) {
        const int32_t l = LevelOf(u);
        if (l >= 0 && (best < 0 || l < best)) best = l;
    }
    return best;
}

TunitBalise* TRectangleSelectionHandlerWarband::GetUnselectedUnitUnderMouse() {
    TTourInfoPick* pick = TTourInfoPick::Global();
    TunitBalise* p = pick ? pick->GetUnitUnderMouse() : nullptr;
    return (p && p->GetSelectionState()) ? p : nullptr;
}

TSelectionRequest TRectangleSelectionHandlerWarband::MakeRequest(bool isRectangle, bool doubleClick) {
    TSelectionRequest q;
    if (TVirtualUserInputState* state = CurrentUserInputState()) {
        q.Shift = state->IsShiftDown();
        q.Ctrl = state->IsControlDown();
        q.Alt = state->IsAltDown();
        q.OverInterface = state->GetIsMouseInInterface2D();
    }
    // Passed in by the caller instead of being read from the state, because the release uses the
    // value of the press.
    q.DoubleClick = doubleClick;
    q.Rectangle = isRectangle;
    TTourInfoPick* pick = TTourInfoPick::Global();
    q.UnderMouse = pick ? pick->GetUnitUnderMouse() : nullptr;
    q.Surface = GetCurrentSurfaceDeSelection();
    if (isRectangle && q.Surface) {
        auto* found = XalNew<TNewList>();
        q.Surface->CollectInRectangle(found);
        q.InRectangle = NewListUnits(found);
        // The units were copied to the request, so the temporary list can go.
        XalFree(found);
        // A surface still small enough to be a click, with nothing inside, falls back to the unit
        // under the mouse.
        if (q.InRectangle.empty() && q.UnderMouse && q.Surface->IsClick()) {
            q.Rectangle = false;
        } else if (q.InRectangle.size() == 1) {
            // A rectangle round a single unit is treated as a click on it, so the keys take their
            // click meaning: Ctrl then selects all of that unit's type on screen. This also
            // replaces the unit under the mouse.
            q.Rectangle = false;
            q.UnderMouse = q.InRectangle.front();
        }
    }
    // Without a handler the selection stays empty, and the Shift rules then act as a fresh
    // selection.
    if (TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global())
        q.Selected = FormationUnits(handler->GetSelectedUnits());
    return q;
}

void TRectangleSelectionHandlerWarband::CollectUnits(TFormationList* out, bool isRectangle, bool doubleClick) {
    TVirtualUserInputState* state = CurrentUserInputState();
    // A click over the 2D interface belongs to the interface and yields nothing. A rectangle goes
    // on, so a drag may end over a panel.
    if (state && state->GetIsMouseInInterface2D() && !isRectangle) return;
    TSelectionRequest q = MakeRequest(isRectangle, doubleClick);
    FillFormation(out, Resolve(q));
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::Resolve(TSelectionRequest& q) {
    // Asked again on the request, because MakeRequest may have turned the rectangle into a click.
    if (q.OverInterface && !q.Rectangle) return {};
    TunitBalise* p = q.UnderMouse;
    const TUnits& r = q.InRectangle;
    // The order of the tests is the priority: Ctrl first, then the double click, the rectangle,
    // and Alt last. Alt thus has no effect together with one of the others. With no key held the
    // result replaces the selection.
    if (!q.Shift) {
        if (q.Ctrl) return q.Rectangle ? SelectFromRectangle(r) : SelectAllOfTypeOnScreen(q, p);
        if (q.DoubleClick) return SelectAllOfTypeOnScreen(q, p);
        if (q.Rectangle) return SelectFromRectangle(r);
        if (q.Alt) return AltClick(p);
        return p ? TUnits{p} : TUnits{};
    }
    // With Shift the rules start from the current selection and return it along with what they
    // add. Alt is not looked at here.
    if (q.Ctrl) return q.Rectangle ? ShiftRectangle(q, r) : ShiftAddAllOfType(q, p);
    if (q.DoubleClick) return ShiftAddAllOfType(q, p);
    return q.Rectangle ? ShiftRectangle(q, r) : ShiftClick(q, p);
}

// The first level with a unit in the rectangle takes everything: three small soldiers and two
// buildings give the soldiers, and the buildings come into play when no soldier is there.
std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::SelectFromRectangle(const std::vector<TunitBalise*>& r) {
    for (int32_t level = 0; level < kLevelCount; ++level) {
        TUnits kept;
        for (TunitBalise* u : r)
            if (FLevels[level]->Accepts(u)) kept.push_back(u);
        if (kept.empty()) continue;
        // Soldiers are kept up to the selection limit. On the other levels one unit stays, the
        // first in the rectangle's list.
        TruncateUnits(kept, IsSoldierLevel(level) ? GetMaxSelection() : 1);
        return kept;
    }
    return {};
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::OnScreenOfType(TSelectionRequest& q, TSuperXalObject* type,
                                                                           const std::vector<TunitBalise*>& without) {
    // The screen is searched once per request at most, and the answer is reused. The flag is
    // raised even without a surface, when the list stays empty.
    if (!q.OnScreenKnown) {
        q.OnScreenKnown = true;
        if (q.Surface) {
            auto* found = XalNew<TNewList>();
            q.Surface->CollectOnScreen(found);
            q.OnScreen = NewListUnits(found);
            XalFree(found);
        }
    }
    const std::unordered_set<TunitBalise*> gone(without.begin(), without.end());
    TUnits out;
    // The type is compared by identity. Units in the without list and repeats are left out, and
    // the order on screen is kept.
    for (TunitBalise* u : q.OnScreen)
        if (u->GetUnitType() == type && !gone.count(u) && !Has(out, u)) out.push_back(u);
    return out;
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::SelectAllOfTypeOnScreen(TSelectionRequest& q,
                                                                                    TunitBalise* p) {
    if (!p) return {};
    // Only soldiers are taken by type; a building, a decor or an enemy is selected alone.
    if (!IsSoldierLevel(LevelOf(p))) return {p};
    TUnits out = OnScreenOfType(q, p->GetUnitType(), {p});
    // One place is kept for the clicked unit. With a limit of 10, at most 9 others remain and the
    // unit itself makes 10, so it can never be the one cut off. It was left out of the search, so
    // it is not listed twice.
    TruncateUnits(out, GetMaxSelection() - 1);
    out.push_back(p);
    return out;
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::ShiftClick(TSelectionRequest& q, TunitBalise* p) {
    const TUnits& current = q.Selected;
    if (current.empty()) return p ? TUnits{p} : TUnits{};
    // A Shift click on nothing returns the selection as it is.
    if (!p) return current;
    const int32_t level = LevelOf(p);
    // A unit joins or leaves when it is a soldier of the same level as the selection. A big
    // soldier clicked with small ones selected changes nothing.
    if (!(IsSoldierLevel(level) && level == SelectionLevel(q))) return current;
    // A second Shift click takes the unit out. If it was the last one the result is empty, and
    // OnSelectionEnd then leaves the selection alone.
    if (Has(current, p)) return Without(current, {p});
    // Tested after the removal, so a full selection can still lose a unit.
    if (static_cast<int32_t>(current.size()) >= GetMaxSelection()) return current;
    TUnits out = current;
    out.push_back(p);
    return out;
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::ShiftAddAllOfType(TSelectionRequest& q, TunitBalise* p) {
    const TUnits& current = q.Selected;
    if (current.empty()) return SelectAllOfTypeOnScreen(q, p);
    const int32_t count = static_cast<int32_t>(current.size());
    TUnits out;
    if (count < GetMaxSelection() && p) {
        const int32_t level = LevelOf(p);
        if (IsSoldierLevel(level) && level == SelectionLevel(q)) {
            // The search leaves out the selected units, which are appended at the end anyway, and
            // the clicked one, which has its own place.
            TUnits without = current;
            without.push_back(p);
            out = OnScreenOfType(q, p->GetUnitType(), without);
            if (!Has(current, p)) {
                // With a limit of 10 and 4 selected, 10 - 4 - 1 = 5 others may join. The clicked
                // unit makes 6, and the old 4 fill the 10.
                TruncateUnits(out, GetMaxSelection() - count - 1);
                out.push_back(p);
            } else {
                // The clicked unit is already counted among the selected, so the full remaining
                // room goes to others: 6 in the same example.
                TruncateUnits(out, GetMaxSelection() - count);
            }
        }
    }
    // Runs in each case, so a full selection, a missing unit or another level gives back the
    // selection unchanged.
    Append(out, current);
    return out;
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::ShiftRectangle(TSelectionRequest& q,
                                                                           const std::vector<TunitBalise*>& r) {
    const TUnits& current = q.Selected;
    if (current.empty()) return SelectFromRectangle(r);
    const int32_t count = static_cast<int32_t>(current.size());
    // A full selection takes nothing more from the rectangle, and returning it keeps all its
    // units.
    if (count >= GetMaxSelection()) return current;
    const int32_t level = SelectionLevel(q);
    TUnits out;
    // The level is that of the selection, not the best one in the rectangle: with big soldiers
    // selected, small ones inside are passed over. If the selection is not of soldiers, nothing is
    // added.
    if (IsSoldierLevel(level)) {
        for (TunitBalise* u : r)
            if (FLevels[level]->Accepts(u) && !Has(current, u) && !Has(out, u)) out.push_back(u);
        // Cuts the newcomers alone, so the units already selected keep their places.
        TruncateUnits(out, GetMaxSelection() - count);
    }
    Append(out, current);
    return out;
}

std::vector<TunitBalise*> TRectangleSelectionHandlerWarband::AltClick(TunitBalise* p) {
    if (!p) return {};
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(p);
    // The group is the one OnSelectionChanged last stored in this warrior. Without a group, or for
    // a unit that is no soldier, Alt acts as a plain click.
    if (IsSoldierLevel(LevelOf(p)) && w && w->GetGroupUnits() && !w->GetGroupUnits()->IsEmpty())
        return FormationUnits(w->GetGroupUnits());
    return {p};
}

void TRectangleSelectionHandlerWarband::OnSelectionChanged() {
    TRectangleSelectionHandler::OnSelectionChanged();
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    // A selection of one unit leaves its stored group alone, so an Alt click can still bring the
    // group back later.
    if (!handler || handler->Count() <= 1) return;
    const TUnits selected = FormationUnits(handler->GetSelectedUnits());
    for (TunitBalise* u : selected) {
        auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
        if (!w) continue;
        TFormationList* group = w->EnsureGroupUnits();
        group->Clear();
        // Each warrior gets its own list of the whole selection, itself included, so whichever of
        // them is Alt-clicked leads to the same units. Its former group is overwritten.
        for (TunitBalise* other : selected) group->AddLast(other);
    }
}

void TRectangleSelectionHandlerWarband::SelectAllUnitDansEcranDeType(TSuperXalObject* type) {
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    if (!handler || !type) return;
    // Neither rectangle nor double click is asked for; the request serves for the Shift key, the
    // selection and the screen search.
    TSelectionRequest q = MakeRequest(false, false);
    TUnits out;
    if (q.Shift) {
        out = OnScreenOfType(q, type, q.Selected);
        // The room left after the current selection. When that is full the count is 0 and the
        // newcomers are all dropped.
        TruncateUnits(out, GetMaxSelection() - static_cast<int32_t>(q.Selected.size()));
        Append(out, q.Selected);
    } else {
        out = OnScreenOfType(q, type, {});
        TruncateUnits(out, GetMaxSelection());
    }
    // Advanced before the adding, so that just the units of this call count as touched.
    TSelectionForUnitHandler::AdvanceTouchStamp();
    auto* list = XalNew<TFormationList>();
    FillFormation(list, out);
    handler->AddToSelection(list);
    // Unlike a mouse release, this is reached with an empty list too: without Shift and with no
    // unit of the type on screen, the whole selection goes.
    handler->DeselectUntouched();
    XalFree(list);
}
