/*
 * Markers stand on the map for units to be made later. Realising one hides it, creates a unit of
 * its type, then realises its formation's members and hands the results to the newest real object
 * if that can hold a formation. The include variant first loads a folder of objects, fits them to
 * the marker's place and heading, realises them and prefixes the names of the markers among them,
 * then runs the ordinary step. Units made or loaded this way are kept in FRealObjects and die with
 * the marker. FRealising and the shared stack of open folders stop markers that lead back to
 * themselves.
 */
#include "units/decors/Vignette.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignette)
void TVignette::BindProperties(TPropertyBinder<TVignette>& b) {
    b.prop("EditName", &TVignette::GetEditNameField, &TVignette::SetEditNameField);
    b.prop("TypeWarriorToCreate", &TVignette::TypeWarriorToCreate);
    // This altitude is meant for the created unit: CreateUnitOfType passes it on, and binding the
    // plain field does not move the marker.
    b.prop("Altitude", &TVignette::Altitude);
    // Properties marked owned are freed by XalReleaseOwnedProperties in ReleaseResources.
    b.prop("FormationList", &TVignette::FormationList).owned();
    b.prop("Parametre", &TVignette::Parametre).owned();
    b.prop("EditionCalque", &TVignette::EditionCalque);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignetteIncludeQDL)
void TVignetteIncludeQDL::BindProperties(TPropertyBinder<TVignetteIncludeQDL>& b) {
    b.prop("Objets3DDirectory", &TVignetteIncludeQDL::Objets3DDirectory);
    b.prop("UseAbsolutePosition", &TVignetteIncludeQDL::UseAbsolutePosition);
    b.prop("UseAbsoluteOrientation", &TVignetteIncludeQDL::UseAbsoluteOrientation);
    b.prop("EffetMapDirectory", &TVignetteIncludeQDL::EffetMapDirectory);
}

namespace {
void VignetteErrorBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

std::string PositionText(const TunitBalise* unit) {
    TD3DVector p{};
    unit->GetPosition(p);
    return VecToText(p);
}
}  // namespace

std::string IncludeFolderKey(const std::string& folder) {
    std::string k = folder;
    // Spellings of one folder must compare equal: "maps/Forest/" and "MAPS\forest" both give
    // "MAPS\FOREST". Only the text is normalised, so "." and ".." are not resolved.
    std::replace(k.begin(), k.end(), '/', '\\');
    while (!k.empty() && k.back() == '\\') k.pop_back();
    // The cast matters because toupper is undefined for negative char values, which accented
    // letters can have.
    for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

// ---------------------------------------------------------------------------------------------
// Marker

void TVignette::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TVignette>()
        .prop("Scale", TXalExtraKind::Vector, &TVignette::GetScaleValue, &TVignette::SetScaleValue)
        .prop("Position", TXalExtraKind::Vector, &TVignette::GetPositionValue, &TVignette::SetPositionValue);
}

void TVignette::AfterConstruction() {
    TUnitBaliseGeneric::AfterConstruction();
    // A list or Parametre that is already there is kept. FRealObjects is not a published property,
    // so it is made here and freed by hand in ReleaseResources.
    if (!FormationList) FormationList = XalNew<TFormationList>();
    FRealObjects = XalNew<TFormationList>();
    if (!Parametre) Parametre = CreateParametre();
}

void TVignette::OnKill() {
    FBoxes.Clear();
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !FEditName.empty())
        if (db->FindObject(kVignettePrefix + FEditName) == this) db->RemoveName(kVignettePrefix + FEditName);
    // The pointer is also set to nil, so the later release of owned properties does not meet a
    // freed object.
    XalFreeAndNil(Parametre);
    // The real objects die with the marker; the list is walked on a copy as each leaves it dying.
    if (FRealObjects) {
        std::vector<TunitBalise*> made;
        for (FRealObjects->First(); !FRealObjects->IsDone(); FRealObjects->Next())
            made.push_back(FRealObjects->GetCurrentUnit());
        // Each unit's state is tested just before its turn, as killing an earlier one may already
        // have started its death.
        for (TunitBalise* u : made)
            if (u && !u->IsDying() && !u->IsXalDead()) u->Kill();
    }
    TUnitBaliseGeneric::OnKill();
}

void TVignette::ReleaseResources() {
    XalFreeAndNil(FRealObjects);
    XalReleaseOwnedProperties(this, StaticClass());
    TUnitBaliseGeneric::ReleaseResources();
}

TD3DVector TVignette::GetPositionValue() const {
    TD3DVector p{};
    GetPosition(p);
    return p;
}

TunitBalise* TVignette::GetLastRealObject() const {
    // The list adds at its head: the newest real object comes first.
    if (!FRealObjects) return nullptr;
    // This moves the list's single cursor, so it must not be called in the middle of a walk over
    // FRealObjects.
    FRealObjects->First();
    return FRealObjects->IsDone() ? nullptr : FRealObjects->GetCurrentUnit();
}

void TVignette::AddRealObject(TunitBalise* unit) {
    if (unit && FRealObjects) FRealObjects->Add(unit);
}

void TVignette::SetHidden(bool hidden) {
    if (TMobilePosition* p = GetMobilePosition()) p->SetHidden(hidden);
}

void TVignette::AddToFormation(TunitBalise* unit) {
    // Members are appended and duplicates refused, so the order of adding is the order in which
    // CreateRealObject realises them.
    if (unit && FormationList && !FormationList->Contains(unit)) FormationList->AddLast(unit);
}

void TVignette::RemoveFromFormation(TunitBalise* unit) {
    if (unit && FormationList) FormationList->Remove(unit);
}

TCamp* TVignette::RealCamp(TCamp* camp) const {
    // The player camp stands in for whichever camp is local on this machine. Another camp, or a
    // missing player or local camp, leaves the argument as it is.
    TCamp* player = UnitsContext().PlayerCamp;
    return player && camp == player && WorldContext().LocalCamp ? WorldContext().LocalCamp : camp;
}

TunitBalise* TVignette::CreateUnitOfType() {
    if (!TypeWarriorToCreate) return nullptr;
    TD3DVector here{}, heading{};
    GetPosition(here);
    GetOrientation(heading);
    TMobilePosition* p = GetMobilePosition();
    TunitBalise* unit =
        TypeWarriorToCreate->CreateUnit(here, p ? p->GetPlancher() : nullptr, nullptr, RealCamp(GetCamp()));
    if (!unit) return nullptr;
    unit->SetOrientation(heading);
    unit->SetAltitude(Altitude);
    // Recording the unit makes it the newest real object, which CreateRealObject then tries as
    // formation holder, and ties its death to the marker's.
    AddRealObject(unit);
    return unit;
}

TunitBalise* TVignette::CreateRealObject() {
    // A formation may lead back to this marker while it is being realised; the nested call then
    // returns the newest object and does not recurse. Once finished, another call makes another
    // unit.
    if (FRealising) return GetLastRealObject();
    FRealising = true;
    SetHidden(true);
    TunitBalise* made = nullptr;
    try {
        made = CreateUnitOfType();
        // The newest real object is asked, not `made`: an include without a type to create makes
        // no unit, and the last object loaded from its folder can then hold the formation.
        auto* holder = dynamic_cast<IIXalFormationHolder*>(GetLastRealObject());
        if (FormationList) {
            // Realising a member can run code that changes this list or moves its cursor, so the
            // walk uses a copy.
            std::vector<TunitBalise*> members;
            for (FormationList->First(); !FormationList->IsDone(); FormationList->Next())
                members.push_back(FormationList->GetCurrentUnit());
            for (TunitBalise* m : members) {
                auto* r = dynamic_cast<IIXalRealisable*>(m);
                if (!r || !m || m->IsDying()) continue;
                TunitBalise* got = r->Realise();
                if (holder && got) holder->AddToFormation(got);
            }
        }
    } catch (...) {
        // Without this reset, an exception would leave the marker taken for busy, and later calls
        // would create nothing.
        FRealising = false;
        throw;
    }
    FRealising = false;
    return made;
}

TunitBalise* TVignette::Realise() { return GetIsReseau() ? nullptr : CreateRealObject(); }

void TVignette::SetEditName(const std::string& name) {
    const std::string before = FEditName;
    if (RenameMapObject(this, kVignettePrefix, FEditName, name) && FEditName != before)
        BroadcastMapObjectName(this, kVignettePrefix + FEditName);
}

void TVignette::GetEditDescription(std::string& out) {
    auto* type = dynamic_cast<TTypeWarrior*>(GetUnitType());
    out = type && type->VignetteDescriptor ? type->VignetteDescriptor->Description : std::string();
}

void TVignette::GetEditTypeName(std::string& out) { out = EditShortNameOf(GetUnitType()); }

TPlancher* TVignette::GetEditPlancher() { return GetMobilePosition() ? GetMobilePosition()->GetPlancher() : nullptr; }

bool TVignette::SetEditPlancher(TPlancher* floor) {
    if (TMobilePosition* p = GetMobilePosition(); p && floor && p->GetPlancher() != floor) p->SetPlancher(floor);
    return true;
}

void TVignette::CollectSaveRecords(int32_t pass, TNewList* records) {
    // A pass already seen returns false here, which also ends the recursion when formations
    // contain each other.
    if (!CollectMapObjectRecord(this, pass, FLastSavePass, records) || !FormationList) return;
    std::vector<IIEditable*> members;
    for (FormationList->First(); !FormationList->IsDone(); FormationList->Next())
        if (auto* e = dynamic_cast<IIEditable*>(FormationList->GetCurrentUnit())) members.push_back(e);
    for (IIEditable* e : members) e->CollectSaveRecords(pass, records);
}

void TVignette::EditKill() {
    if (!IsDying() && !IsXalDead()) Kill();
}

// ---------------------------------------------------------------------------------------------
// Include

bool TVignetteIncludeQDL::CheckObjets3DDirectory() {
    if (!Objets3DDirectory.empty()) return true;
    VignetteErrorBox("La vignette IncludeQDL en " + PositionText(this) + " n'a pas de Objets3DFilenameFilter");
    return false;
}

TunitBalise* TVignetteIncludeQDL::CreateRealObject() {
    // FRealising is set only in the base step, so it stops a re-entry from there but not one
    // during the folder load. The stack of open folders covers that phase.
    if (!FRealising && CheckObjets3DDirectory()) {
        std::vector<std::string>& open = UnitsContext().IncludeFolders;
        const std::string key = IncludeFolderKey(Objets3DDirectory);
        // If folder A includes B and B includes A, the stack holds A and B when A comes up again,
        // so it is reported and not loaded. Including A twice in succession is allowed, since its
        // key has been popped by then.
        if (std::find(open.begin(), open.end(), key) != open.end()) {
            VignetteErrorBox("La vignette IncludeQDL en " + PositionText(this) + " inclut de nouveau le dossier " +
                             Objets3DDirectory + " qu'elle est en train d'inclure");
        } else {
            open.push_back(key);
            try {
                IncludeFolder();
            } catch (...) {
                // The key must leave the stack on failure too, or every later include of this
                // folder would be refused as a loop.
                open.pop_back();
                throw;
            }
            open.pop_back();
        }
    }
    // The ordinary step runs even when the folder was missing, refused or empty, so the marker's
    // own type and formation are still realised.
    return TVignette::CreateRealObject();
}

void TVignetteIncludeQDL::IncludeFolder() {
    TUnitsContext& c = UnitsContext();
    const TUnitsImports& imports = c.Imports;
    std::vector<TSuperXalObject*> objects;
    // Without a loader the list stays empty and the steps on loaded units have nothing to do.
    if (imports.LoadObjets3DFolder) imports.LoadObjets3DFolder(Objets3DDirectory, objects);
    std::vector<TunitBalise*> real;
    for (TSuperXalObject* o : objects)
        if (auto* u = dynamic_cast<TunitBalise*>(o); u && !u->IsDying()) {
            AddRealObject(u);
            real.push_back(u);
        }
    // The group is shifted so that its mean position lands on the marker, keeping the spacing:
    // units at x 10 and 30 have centre 20, so a marker at x 100 puts them at 90 and 110. The test
    // for an empty group also avoids a division by zero.
    if (!real.empty() && !UseAbsolutePosition) {
        TD3DVector centre{}, here{};
        for (TunitBalise* u : real) {
            TD3DVector p{};
            u->GetPosition(p);
            centre.x += p.x, centre.y += p.y, centre.z += p.z;
        }
        const float n = float(real.size());
        centre = TD3DVector{centre.x / n, centre.y / n, centre.z / n};
        GetPosition(here);
        for (TunitBalise* u : real) {
            TD3DVector p{};
            u->GetPosition(p);
            u->SetPosition(TD3DVector{p.x + here.x - centre.x, p.y + here.y - centre.y, p.z + here.z - centre.z});
        }
    }
    if (!UseAbsoluteOrientation) {
        TD3DVector mine{};
        GetOrientation(mine);
        // The marker's heading becomes an angle about the vertical. A marker facing (0, 1) turns a
        // unit facing (1, 0) to (0, 1); z is kept. Only headings turn here, while positions keep
        // their offsets.
        const float turn = std::atan2(mine.y, mine.x);
        const float c0 = std::cos(turn), s0 = std::sin(turn);
        for (TunitBalise* u : real) {
            TD3DVector o{};
            u->GetOrientation(o);
            u->SetOrientation(TD3DVector{o.x * c0 - o.y * s0, o.x * s0 + o.y * c0, o.z});
        }
    }
    // Realising comes after the move, the turn and the camp change, because a loaded marker
    // creates its unit from its own position, heading and camp at that moment.
    for (TunitBalise* u : real) {
        if (TCamp* camp = u->GetCamp(); camp && camp == c.PlayerCamp && WorldContext().LocalCamp)
            u->SetCamp(WorldContext().LocalCamp);
        if (auto* r = dynamic_cast<IIXalRealisable*>(u)) r->Realise();
    }
    // An unnamed include goes by its unit serial, which no other unit of the run shares.
    FIncludeName = GetEditName().empty() ? std::to_string(GetSerial()) : GetEditName();
    if (!EffetMapDirectory.empty() && imports.LoadEffetMapFolder) imports.LoadEffetMapFolder(EffetMapDirectory, FIncludeName);
    // A marker "Gate" in the include "Fort" becomes "Fort/Gate", so that two includes of one
    // folder don't clash over names; unnamed markers stay unnamed. Nested includes have already
    // been realised by now, so their FIncludeName keeps the name without this prefix.
    for (TunitBalise* u : real)
        if (auto* v = dynamic_cast<TVignette*>(u); v && !v->GetEditName().empty())
            v->SetEditName(FIncludeName + "/" + v->GetEditName());
}
