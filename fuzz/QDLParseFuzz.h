#pragma once
// The one entry point that runs the QDL lexer and parser over arbitrary bytes: the libFuzzer
// target calls it, and the test suite replays the committed corpus through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "fuzz/QDLLoadRelease.h"
#include "qdl/db/QDLBinHelper.h"

#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

// A data class with a property of every kind the loader fills, so that texts naming it reach
// object building. Defined here: one translation unit per program includes this header.
enum class TFuzzMood { Calm, Angry, Sleepy };
inline const TXalEnumInfo kFuzzMoodInfo{"TFuzzMood", {"Calm", "Angry", "Sleepy"}};

class TFuzzThing : public TSuperXalObjectFlaged {
    XAL_CLASS(TFuzzThing, TSuperXalObjectFlaged)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TFuzzThing> t;
        t.field("Position", TXalExtraKind::Vector, &TFuzzThing::FPos);
        t.field("Ambient", TXalExtraKind::RGB, &TFuzzThing::FRGB);
        t.field("Diffuse", TXalExtraKind::RGBA, &TFuzzThing::FRGBA);
        t.field("Tint", TXalExtraKind::D3DColorNoAlpha, &TFuzzThing::FTint);
        t.field("Colour", TXalExtraKind::D3DColor, &TFuzzThing::FColour);
        t.field("Cell", TXalExtraKind::TripleInt, &TFuzzThing::FCell);
        t.field("Corner", TXalExtraKind::Vertex, &TFuzzThing::FVertex);
        t.field("Transform", TXalExtraKind::Matrix, &TFuzzThing::FMatrix);
        t.prop("Packet", TXalExtraKind::BytePacket, &TFuzzThing::GetPacket, &TFuzzThing::SetPacket);
    }
    void ReleaseResources() override {
        XalFreeAndNil(FItems);
        XalFreeAndNil(FNames);
        XalFreeAndNil(FInts);
        XalFreeAndNil(FSingles);
        XalFreeAndNil(FMap);
        TSuperXalObjectFlaged::ReleaseResources();
    }
    TXALBBytePacket* GetPacket() const { return TXALBBytePacket::CreateFromData(FBytes.data(), int32_t(FBytes.size())); }
    void SetPacket(TXALBBytePacket* p) { FBytes.assign(p->Bytes(), p->Bytes() + p->Size()); }

    int32_t FInt = 0;
    int64_t FBig = 0;
    double FFloat = 0;
    double FDate = 0;
    std::string FText;
    bool FFlag = false;
    TFuzzMood FMood = TFuzzMood::Calm;
    TFuzzThing* FChild = nullptr;
    TFuzzThing* FOwner = nullptr;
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

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFuzzThing)
inline void TFuzzThing::BindProperties(TPropertyBinder<TFuzzThing>& b) {
    b.prop("Int", &TFuzzThing::FInt);
    b.prop("Big", &TFuzzThing::FBig);
    b.prop("Float", &TFuzzThing::FFloat);
    b.prop("When", &TFuzzThing::FDate);
    b.prop("Text", &TFuzzThing::FText);
    b.prop("Flag", &TFuzzThing::FFlag);
    b.prop("Mood", &TFuzzThing::FMood).enums(kFuzzMoodInfo);
    b.prop("Child", &TFuzzThing::FChild);
    b.prop("Owner", &TFuzzThing::FOwner);
    b.prop("Items", &TFuzzThing::FItems).owned();
    b.prop("Names", &TFuzzThing::FNames).owned();
    b.prop("Ints", &TFuzzThing::FInts).owned();
    b.prop("Singles", &TFuzzThing::FSingles).owned();
    b.prop("Dico", &TFuzzThing::FMap).owned();
}

// Parses `data` as QDL text. Any outcome but a crash, a hang or an exception that escapes is fine.
inline int XalFuzzQDLParse(const uint8_t* data, size_t size) {
    static TQDLParser* parser = XalNew<TQDLParser>();
    TParseResultInfo* result = XalNew<TParseResultInfo>();
    const bool ok = parser->ParseString(std::string(reinterpret_cast<const char*>(data), size), result);
    // A failure always says where.
    if (!ok && result->Message.empty()) __builtin_trap();
    XalFree(result);
    parser->FreeSemanticGroups();  // a bare parse leaves its groups to the caller
    // The whole text-to-objects path: parse, memory phase, references; then the built objects go.
    static const bool registered = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TFuzzThing::StaticClass());
        return true;
    }();
    (void)registered;
    // A database per text, as a fresh load has: names of one input never reach the next.
    TQDLDatabase* db = TQDLDatabase::Global() ? nullptr : XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    const bool loaded = LoadQDLText(std::string(reinterpret_cast<const char*>(data), size), instance, &message);
    if (loaded != ok) __builtin_trap();
    instance->ResolveCorrectors();
    ReleaseLoadedText(instance);
    XalFree(instance);
    if (db) XalFree(db);
    return 0;
}
