#pragma once
// What other tools need to know of an ASE file without parsing it: its groups and the helpers
// that mark places on the mesh ("@XalHelper@" nodes), written beside the parse cache as
// "_AseDesc.qdl". Also the frame numbers a model gives its mesh.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object/SuperXalObject.h"

class TMemASE;
class TNewList;
class TNewStringList;

class TASEHelper : public TSuperXalObject {
    XAL_CLASS(TASEHelper, TSuperXalObject)
public:
    float X = 0, Y = 0, Z = 0;
    float Orientation_X = 0, Orientation_Y = 0, Orientation_Z = 0;
    int32_t AnimationKey = -1;
};

class TXalASEDescription : public TSuperXalObject {
    XAL_CLASS(TXalASEDescription, TSuperXalObject)
public:
    TXalASEDescription();
    void ReleaseResources() override;

    TNewStringList* GroupNameList = nullptr;  // owned
    TNewList* ASEHelperList = nullptr;        // owned, with its helpers
};

inline constexpr std::string_view kXalHelperPrefix = "@XalHelper@";
// The decimal number after the first ";" of a helper's node name; -1 when there is no ";" or
// what follows is not a number.
int32_t ASEHelperAnimationKey(std::string_view nodeName);
// The description of a model: every group's name in order, one helper per "@XalHelper@" node
// (top-level ones, then each group's). The caller owns it.
TXalASEDescription* BuildASEDescription(const TMemASE* model);
// "<folder>\zzGenInter\<name>_AseDesc.qdl" of an ASE data name.
std::string ASEDescriptionFileName(std::string_view asePath);

// Frames of a model, as its mesh is generated.
struct TASEFrameNumbers {
    int32_t FrameCount = 1;
    int32_t TicksPerFrame = 0;
    int32_t FrameSpeed = 1;
};
inline constexpr int32_t kMaxASEFrames = 10000;
// Whether the objects considered (the group's when a group name is given, else the top-level
// ones and every group's) carry a node track or a mesh animation after time 0.
bool ASEModelIsAnimated(const TMemASE* model, std::string_view groupName);
// The scene block's numbers; one frame when the scene ends before it starts or nothing moves.
// More than kMaxASEFrames frames: EXalError naming the file, a data error.
TASEFrameNumbers ASEFrameNumbers(const TMemASE* model, std::string_view groupName, const std::string& file);
