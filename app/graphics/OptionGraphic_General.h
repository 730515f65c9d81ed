#pragma once
// The engine's graphic configuration: one tree rooted here, read by the renderers through the
// current-configuration globals. The game fills it from the chosen video preset at each start.

#include "foundation/object/SuperXalObject.h"

class TXalDirectXResolution;
class TOptionGraphic_Config;
class TOptionGraphic_NiveauDeDetail;
class TOptionGraphic_Divers;
class TOptionGraphic_Compatibility;
class TMainOptionGraphicStaticInformation;

class TOptionGraphic_General : public TSuperXalObject {
    XAL_CLASS(TOptionGraphic_General, TSuperXalObject)
public:
    // The defaults; the Detail object becomes the current rendering switches.
    TOptionGraphic_General();
    // Missing parts get their defaults.
    void XalLoaded() override;
    // Releases every part it holds, and leaves the globals when it is the current tree.
    void ReleaseResources() override;

    // From the chosen preset of the video settings (the current object when nil).
    void FillFromVideoPreset(TMainOptionGraphicStaticInformation* settings = nullptr);

    TXalDirectXResolution* GetResolution() const { return FResolution; }
    // Takes ownership; releases the mode it replaces.
    void SetResolution(TXalDirectXResolution* r);

    TXalDirectXResolution* FResolution = nullptr;
    TOptionGraphic_Config* OptionGraphic_Detail = nullptr;
    float GammaValue = 0.5f;
    TOptionGraphic_NiveauDeDetail* NiveauDeDetail = nullptr;
    TOptionGraphic_Divers* OptionGraphic_Divers = nullptr;
    TOptionGraphic_Compatibility* OptionGraphic_Compatibility = nullptr;
};

// The current graphic configuration and its rendering switches (nil when none).
TOptionGraphic_General* CurrentGraphicConfig();
TOptionGraphic_Config* CurrentGraphicDetail();
// Makes `g` the current tree (not owned: the caller keeps it); nil clears both.
void SetCurrentGraphicConfig(TOptionGraphic_General* g);
// Releases the current tree (it was made or loaded for the program) and clears both globals.
void ReleaseCurrentGraphicConfig();

inline constexpr const char* kGraphicConfigFile = "GraphicConfig.qdl";
// Releases the current tree, then loads the user's (or the default) "GraphicConfig.qdl" and
// makes its first object current. False, with nothing current, when it does not load.
bool LoadGraphicConfig();
// Stores the tree as the user's "GraphicConfig.qdl".
bool SaveGraphicConfig(TOptionGraphic_General* general);
