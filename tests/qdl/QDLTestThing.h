#pragma once
// A data class with a property of every kind the QDL loader fills, for the loading tests and the
// fuzz target: texts naming it reach object building. The definitions are in QDLTestThing.cpp,
// which the test program and the fuzz target both compile.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalEnum.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/text/NewStringList.h"
#include "qdl/model/XALBObjects.h"

XAL_ENUM(TMood, Calm, Angry, Sleepy)

class TModelThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TModelThing, TSuperXalObjectFlaged)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;
    TXALBBytePacket* GetPacket() const;
    void SetPacket(TXALBBytePacket* p);
    int32_t GetPicky() const { return FPicky; }
    // Refuses negative values, as a setter that checks what it is given.
    void SetPicky(int32_t v);

    int32_t FInt = 0;
    int32_t FPicky = 0;
    int64_t FBig = 0;
    double FFloat = 0;
    double FDate = 0;
    std::string FText;
    bool FFlag = false;
    TMood FMood = TMood::Calm;
    TModelThing* FChild = nullptr;
    TModelThing* FOwner = nullptr;
    TModelThing* FPart = nullptr;  // owned
    TNewList* FItems = nullptr;
    TNewStringList* FNames = nullptr;
    TIntegerList* FInts = nullptr;
    TSingleList* FSingles = nullptr;
    TXalDico* FMap = nullptr;

    TD3DVector FPos;
    float FRGB[4] = {};
    float FRGBA[4] = {};
    uint32_t FTint = 0;
    uint32_t FColour = 0;
    int32_t FCell[3] = {};
    uint32_t FVertex[8] = {};
    TD3DMatrix FMatrix;
    std::vector<uint8_t> FBytes;
};
