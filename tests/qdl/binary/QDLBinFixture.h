#pragma once
// The data class of the binary-form tests, with a property of every kind the writers and
// readers carry, and a fixture that loads texts into it and moves objects through the forms.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalEnum.h"
#include "foundation/text/NewStringList.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/model/XALBObjects.h"

XAL_ENUM(TBinMood, Calm, Angry, Sleepy)

class TBinThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TBinThing, TSuperXalObjectFlaged)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;

    TXALBBytePacket* GetPacket() const;
    void SetPacket(TXALBBytePacket* p);
    TXALBBytePacket* GetCounted() const;
    void SetCounted(TXALBBytePacket* p);
    TNewStringList* GetTags() const { return FTags; }
    void SetTags(TNewStringList* l);
    TNewList* GetContent() const { return FContent; }
    void SetContent(TNewList* l);
    int32_t GetPicky() const { return FPicky; }
    void SetPicky(int32_t v);

    int32_t FInt = 0;
    int32_t FSmall = 7;  // declared default 7
    int64_t FBig = 0;
    bool FFlag = false;
    char FLetter = 0;
    TBinMood FMood = TBinMood::Calm;
    uint32_t FMoods = 0;
    uint32_t FWide = 0;
    float FSingle = 0;
    double FFloat = 0;
    std::string FText;
    TXalVariant FVar;
    int32_t FPicky = 0;
    TBinThing* FChild = nullptr;
    TBinThing* FOwned = nullptr;
    TBinThing* FOwner = nullptr;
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
    std::vector<uint8_t> FCountedBytes;
    int32_t FCountedElements = 0;
    TXalClassRef FKind = nullptr;
    TNewStringList* FTags = nullptr;
    TNewList* FContent = nullptr;
};

class QDLBinFixture : public QDLLoadFixture {
protected:
    void SetUp() override { SetUpLoad(TBinThing::StaticClass()); }
    void TearDown() override { TearDownLoad(); }

    TBinThing* Thing(const std::string& name) { return dynamic_cast<TBinThing*>(FDb->FindObject(name)); }
    // The binary of what the fixture's instance loaded.
    std::vector<uint8_t> WriteLoaded(const std::string& ns = {});
    // Releases what the instance loaded and starts a new instance.
    void ReleaseLoaded();
    // Reads a binary into the fixture's instance and resolves its references.
    TQDLBinReadResult ReadBack(const std::vector<uint8_t>& bytes, const std::string& ns = {});
};

std::vector<uint8_t> StreamBytes(const TXalMemoryStream* s);
