#pragma once
// Many crowd groups from one placement file: its first object lists the groups, each a list of
// seats (4 × 4 matrices, or names of placement meshes whose frame-0 node matrix is the seat).
// Launched, it makes one crowd launcher a group, each shown by a particle son of the builder's
// look, launched at the origin; the placement is then let go (a second launch makes nothing).

#include <cstdint>
#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"

class TGameWorld_Arene;
class TGraphicCaracNewDecal;
class TGroupeCoherentAreneHumeur;
class TKillableList;

class TParticule_Launcher_GroupeCoherentArene_MassBuilder : public TEffetDescriptorTerminal {
    XAL_CLASS(TParticule_Launcher_GroupeCoherentArene_MassBuilder, TEffetDescriptorTerminal)
public:
    // Reads the placement file; a missing or foreign file is reported and builds nothing.
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The crowds it launched end first: their orders name the launchers it made.
    void ReleaseResources() override;

    int32_t GetGroupCount() const { return int32_t(FGroups.size()); }

    int32_t RefreshRate = 0;
    TGameWorld_Arene* GameWorldCarac = nullptr;
    TGroupeCoherentAreneHumeur* GroupeCoherentAreneHumeur = nullptr;
    TGraphicCaracNewDecal* GraphicCaracSupportParticule = nullptr;
    std::string PlacementASE2QdlbinName;

private:
    void ReleasePlacement();

    std::vector<TSuperXalObject*> FPlacement;  // what the placement file made
    std::vector<TSuperXalObject*> FGroups;     // its groups, each a list of seats
    std::vector<TSuperXalObject*> FMade;       // launchers and their lists, this builder's own
    TKillableList* FLaunched = nullptr;        // owned; weak on the crowds' markers
};
