#pragma once
// Pieces of the main arena scene that stand on their own: the sea's turning bump map, the
// overdraw measure's average, and the interfaces through which the scene reaches the game
// worlds of the terrain library above it.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/math/D3DVector.h"

class TBitmapImage;
class TBoxTreeHead;
class TCalqueIMTerminal;
class IIXalSceneGameWorld;
class TSuperNewDalle3D;

// The sea's bump map turns by a speed in degrees per second, advanced once per turn (never per
// frame) by the turn's game time.
struct TSeaBumpState {
    float AngleDegrees = 0;
    int32_t LastTurn = -1;
    // True when the turn is new and the angle moved. The angle stays within [0, 360) whatever
    // the speed or the turn's length.
    bool Advance(int32_t turn, float degreesPerSecond, double turnSeconds);
};

// With NoBump the zero scaling; else the scaling (sx, sy, 0) followed by the rotation about z.
TD3DMatrix SeaBumpMatrix(bool noBump, float scaleX, float scaleY, float angleDegrees);

// The average number of draws per pixel of an overdraw image: each pixel's red divided by the
// step (integer division), summed, over width × height. 0 for an empty image or a step below 1.
double OverDrawAverage(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& red,
                       int32_t step);
double OverDrawAverage(const TBitmapImage& image, int32_t step);
// "OverDraw = " and the value in general decimal form, up to 15 significant digits.
std::string OverDrawText(double value);

// The principal terrain of a map, as the arena scene, floors and plates need it: its box tree,
// its grid and its tiles.
class IIGameWorld_NewDalle3D_Principal {
public:
    virtual ~IIGameWorld_NewDalle3D_Principal() = default;
    virtual TBoxTreeHead* GetBoxTreeHead() = 0;
    // The tile under a point, nil outside the grid; the side of a tile.
    virtual TSuperNewDalle3D* GetDalleAtSafe(float x, float y) = 0;
    virtual float GetSizeNewDalle3D() const = 0;
    // Cases along x of the world's grid.
    virtual int32_t GetNbCaseX() = 0;
    // A terrain that shows its errors and its grid gets the debug case grid.
    virtual bool HasErrorAndAffichor() { return false; }
    // That grid, drawn with the texture in the layer (nil when the terrain makes none); the
    // scene owns it as one of its game worlds.
    virtual IIXalSceneGameWorld* CreateDebugCaseGrid(const std::string& texture, TCalqueIMTerminal* layer) {
        (void)texture, (void)layer;
        return nullptr;
    }
};
