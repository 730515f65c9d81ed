#include "session/net/NetworkClassAllowList.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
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

void AllowInGameNetworkClasses() {
    // The batch is a plain list: lists of other classes (owners, formation lists) stay out.
    AllowNetworkClass(TNewList::StaticClass(), false);
    AllowNetworkClass(TMessageEnveloppe::StaticClass(), false);
    AllowNetworkClass(TEffetDescriptor::StaticClass(), true);
    // Every target selector, those of fixed places too.
    AllowNetworkClass(TXalPositionCibleSelectionneur::StaticClass(), true);
    AllowNetworkClass(TXalPosition::StaticClass(), true);
    AllowNetworkClass(TUnitID::StaticClass(), true);
    // The nodes of a unit's submitted positions, which its copies elsewhere follow.
    AllowNetworkClass(TSubmitPositionNode::StaticClass(), false);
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
