#pragma once
// The loader of ASE models for mesh generation: reads the model (from the export plug-in's
// pre-parsed file, the parse cache or a fresh parse), its frame numbers, and writes the
// description side file that other tools read.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TMemASE;
class TNewList;

class TXalXFileData : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalXFileData, TSuperXalObjectSingleton)
public:
    // The default material of generated parts: white diffuse, half ambient alpha, black
    // specular, grey emissive, power 1.
    struct TMaterialRecord {
        float Diffuse[4], Ambient[4], Specular[4], Emissive[4], Power;
    };
    static TMaterialRecord DefaultMaterial();
};

class TXalXFileData3DS : public TXalXFileData {
    XAL_CLASS(TXalXFileData3DS, TXalXFileData)
public:
    TXalXFileData3DS();
    static TXalXFileData3DS* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The model of the ASE source (the caller's), its frame numbers, and the description side
    // file. `regenerated`: the parse cache was written by this load. A pre-parsed file that
    // holds no model, non-finite frame numbers or too many frames raise EXalError (a load error).
    TMemASE* LoadASE(const std::string& sourcePath, const std::string& geomObjectName, const std::string& groupName,
                     bool& regenerated);

    TNewList* GeneratedObjects = nullptr;  // owned; cleared at each load
    TNewList* SecondList = nullptr;        // owned; cleared at each load
    std::string SourcePath;
    float ScaleFactor = 1.0f;
    std::string GroupName, GeomObjectName;
    TD3DMatrix LocalMatrix;
    int32_t FrameCount = 1, TicksPerFrame = 0, FrameSpeed = 1;

private:
    void WriteDescription(const TMemASE* model);
};
