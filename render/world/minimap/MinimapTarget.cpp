/*
 * Turns an effect's world position into a mark on the minimap and hands that mark to the effect
 * system as the target. The manager does the conversion and creates the mark; the selector only
 * picks the position and fills the lists.
 */
#include "render/world/minimap/MinimapTarget.h"

#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "render/world/minimap/MinimapManager.h"
#include "world/mobiles/Mobile.h"
#include "world/units/EffetContextParam.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCibleSelectionneurMinimap)
void TCibleSelectionneurMinimap::BindProperties(TPropertyBinder<TCibleSelectionneurMinimap>& b) {
    b.prop("NonDefaultMinimapManager", &TCibleSelectionneurMinimap::NonDefaultMinimapManager);
}

TMinimapManager* TCibleSelectionneurMinimap::Manager() const {
    return NonDefaultMinimapManager ? NonDefaultMinimapManager : TMinimapManager::GetGlobal();
}

void TCibleSelectionneurMinimap::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                              TNewList* mobiles, TNewList* brains) {
    (void)pere;
    TMinimapManager* manager = Manager();
    if (!manager) return;
    // With neither a mobile nor a context, the mark goes to the world origin.
    TD3DVector world = kVecZero;
    if (mobile) {
        const TD3DMatrix& m = mobile->GetMatrixRef();
        // Row 3 of the matrix holds the translation.
        world = {m.m[3][0], m.m[3][1], m.m[3][2]};
    } else if (context) {
        context->GetCiblePosition(world);
    }
    TMobile* mark = manager->CreateMark(world);
    if (!mark) return;
    TD3DVector at{};
    // Converted again for the message only, as CreateMark has already placed the mark.
    manager->WorldToMinimap(world, at);
    SendDebugMessage("Minimap : a mark at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) +
                     ") for the point (" + std::to_string(int(world.x)) + ", " + std::to_string(int(world.y)) +
                     ") of the world");
    if (mobiles) mobiles->Add(mark);
    // The effects have to run on the mark's own brain, since it is their end that makes it kill
    // the mark.
    if (brains) brains->Add(mark->GetOrderCerveau());
}
