#include "session/net/NetworkClassAllowList.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/misc/EffetDivers.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "session/SessionContext.h"
#include "session/net/MessageFacet.h"
#include "session/params/GameParamSynchro.h"
#include "units/anim/requests/EffetRequest.h"
#include "units/records/MapRecords.h"
#include "units/vignettes/VignetteKinds.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

void AllowNetworkClass(TXalClassRef cls, bool withDescendants) {
    if (!cls) return;
    for (TSessionContext::TAllowedClass& a : SessionContext().NetworkClasses)
        if (a.Class == cls) {
            a.WithDescendants = a.WithDescendants || withDescendants;
            return;
        }
    SessionContext().NetworkClasses.push_back({cls, withDescendants});
}

const std::vector<TXalClassRef>& InGameNetworkClasses() {
    // What the game itself sends in a match, each class alone (a descendant may do more):
    static const std::vector<TXalClassRef> classes = {
        // the batch, a plain list (lists of other classes, owners or formations, stay out), of
        // envelopes;
        TNewList::StaticClass(), TMessageEnveloppe::StaticClass(),
        // a unit's copy made (with its place and identifier), its submitted positions;
        TEffetCreateUnit::StaticClass(), TEffet_RequestSubmitPositionList::StaticClass(),
        TSubmitPositionNode::StaticClass(),
        // what a unit's owner asks of its copies, each aimed at the copy by its identifier: the
        // animation-state requests, its death, its camp, a mirrored property, its entry into a
        // warp, and the name a map object or a type's last unit is filed under;
        TEffetDescriptorSurCible::StaticClass(), TEffet_RequestFollowFormation::StaticClass(),
        TEffet_RequestShootEnnemy::StaticClass(), TEffet_RequestShootPosition::StaticClass(),
        TEffet_RequestUtilise::StaticClass(), TEffet_RequestAction::StaticClass(),
        TEffet_RequestEnchantement::StaticClass(), TEffetSuicide::StaticClass(), TEffetRejoindreCamp::StaticClass(),
        TEffetSetAdditionalProperty::StaticClass(), TEffetAddInWarp::StaticClass(),
        TEffetAddInDatabaseWithName::StaticClass(),
        // and the targets and places they name.
        TFromUnitID_CibleSelectionneur::StaticClass(), TPositionFixe_CibleSelectionneur::StaticClass(),
        TConcreteXalPosition::StaticClass(), TUnitID::StaticClass()};
    return classes;
}

void AllowInGameNetworkClasses() {
    for (TXalClassRef cls : InGameNetworkClasses()) AllowNetworkClass(cls, false);
}

void AllowParamSynchroNetworkClasses() {
    AllowNetworkClass(TNewList::StaticClass(), false);
    AllowNetworkClass(TGameParamSynchroMessage::StaticClass(), true);
    AllowNetworkClass(TCurrentMessageIndex::StaticClass(), false);
    AllowNetworkClass(TCamp::StaticClass(), false);
}

void ClearNetworkClassAllowList() { SessionContext().NetworkClasses.clear(); }

bool IsNetworkClassAllowed(TXalClassRef cls) {
    if (!cls) return false;
    for (const TSessionContext::TAllowedClass& a : SessionContext().NetworkClasses)
        if (cls == a.Class || (a.WithDescendants && cls->InheritsFrom(a.Class))) return true;
    return false;
}

bool IsGameStateClassAllowed(TXalClassRef cls) {
    if (!cls) return false;
    if (IsNetworkClassAllowed(cls)) return true;
    for (TXalClassRef base : {TNWSaveKardunDecors::StaticClass(), TNWSaveKardunVignette::StaticClass(),
                              TAdditionalProperty::StaticClass()})
        if (cls == base || cls->InheritsFrom(base)) return true;
    return cls == TObjetParametreForVignetteWayPoint::StaticClass() ||
           cls == TObjetParametreForVignetteCameraWayPoint::StaticClass();
}
