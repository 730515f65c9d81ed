#pragma once
// The camera tests' own world: a height function, a picking answer, an input state and clocks
// they set step by step, and the demo data tree with the camera classes registered.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Dialog.h"
#include "platform/input/InputState.h"
#include "render/scene/movers/CameraEnvironment.h"

class TQDLDatabase;
class TDirectoryManager;
class TInputFromUser_recorder;
class TSuperCameraNavigatorWithMover;

class TCameraTestWorld : public IICameraEnvironment {
public:
    bool HasWorld() const override { return World; }
    float WorldSizeX() const override { return SizeX; }
    float WorldSizeY() const override { return SizeY; }
    TD3DVector ClampedCopy(const TD3DVector& p) const override;
    float GetAltitude(const TD3DVector& p) const override { return Height ? Height(p.x, p.y) : 0; }
    bool GetBarycentre(TFormationListBase* units, TD3DVector& out) const override;
    bool GetMobilePosition(TSuperXalObject* parameter, TD3DVector& out) const override;
    bool PickAlongRay(const TD3DVector& origin, const TD3DVector& direction, TD3DVector& hit) override;
    void CameraMoved() override { ++Moves; }
    const platform::TInputState& InputState() const override { return Input; }
    float StepInTurns() const override { return Turns; }
    float StepInSeconds() const override { return Turns * 0.05f; }
    double NonPausableClock() const override { return Clock; }

    bool World = false;
    float SizeX = 0, SizeY = 0;
    std::function<float(float, float)> Height;
    bool PickHits = false;
    TD3DVector PickPoint;
    int Picks = 0;
    bool HasBarycentre = false;
    TD3DVector Barycentre;
    TSuperXalObject* KnownMobile = nullptr;
    TD3DVector KnownMobilePosition;
    int Moves = 0;
    float Turns = 1;
    double Clock = 0;
    platform::TInputState Input;
};

class CameraDataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the demo recorder into "DefaultInput".
    TInputFromUser_recorder* LoadRecorder();
    // A sample of the world's input, then the navigator's move, n times.
    void Steps(TSuperCameraNavigatorWithMover* navigator, TInputFromUser_recorder* recorder, int n);

    platform::TScopedDialogs FDialogs;
    TCameraTestWorld FWorld;
    TQDLDatabase* FDb = nullptr;
    TDirectoryManager* FDm = nullptr;
    std::string FRoot;
};
