#pragma once
// The data description of a map's terrain: where its grid lies, its height field, its tiles and
// finest level, and the scene that shows it. After loading it builds the terrain and hands it
// to the scene, which updates it every turn from then on.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class THighFieldCarac;
class TSuperGameWorld_NewDalle3D;
class TSuperGameWorld_NewDalle3D_WithErrorAndAffichor;
class TXalGraphicScene;

class TSuperGameWorld_NewDalle3DCarac : public TSuperXalObject {
    XAL_CLASS(TSuperGameWorld_NewDalle3DCarac, TSuperXalObject)
public:
    // Builds the terrain when the description can; a terrain no scene took is freed here.
    void XalLoaded() override;
    void ReleaseResources() override;

    // ---- overridable ----
    // The terrain of this description (nil in the base: the concrete descriptions build theirs).
    virtual TSuperGameWorld_NewDalle3D* CreateGameWorld() { return nullptr; }
    virtual bool CanCreateGameWorld() const { return true; }
    virtual void ListSubObjects(TNewList* list);

    // Told by a terrain that goes before its description.
    void ForgetGameWorld(TSuperGameWorld_NewDalle3D* world);
    TSuperGameWorld_NewDalle3D* GetGameWorld_Created() const { return GameWorld_Created; }
    // The name the error cache file is made from: GameWorldName in the height field's folder,
    // else the height field's name less its extension.
    std::string ErrorFileName() const;

    float OrigineX = 0, OrigineY = 0;
    float WorldSize = 0;
    THighFieldCarac* HighField = nullptr;  // owned unless named
    int32_t NbDalle3D = 0;
    int32_t PuissanceMax = 0;
    std::string GameWorldName;
    TXalGraphicScene* Scene = nullptr;  // a named scene
    TSuperGameWorld_NewDalle3D* GameWorld_Created = nullptr;

protected:
    // Builds an error-and-displayer terrain over the described field; nil (reported) when the
    // field gives no array or the grid is refused.
    TSuperGameWorld_NewDalle3D* BuildWithError(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* world);

private:
    bool FOwnsWorld = false;
};
