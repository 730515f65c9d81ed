#pragma once
// What the foundation asks of the libraries above it: the object database of the data language
// (names, forgetting, registration), its text writer, and the engine base's assertion chain.
// Every empty slot gives the answer of a program without them: objects have no names and
// register nowhere, no object writes itself as text, a failed assertion goes straight to its
// box.
//
// The program fills every slot at start-up (game/startup/LibraryImports.cpp). The database's
// and the text writer's answers go to whichever of them lives when asked, so tools and test
// programs, which make and drop their own, fill those slots once through the same list
// (game/startup/DataLanguageImports.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/ImportTable.h"

class TColBlock;
class THeapStatusAnalysor;
class TSuperXalObject;
class TXalClassInfo;
class TXalDico;

// The name under which an object is registered in the database; empty when unnamed.
using TQDLNameHook = std::string (*)(const TSuperXalObject* o, void* ctx);
// Removes the database's entries that hold `o`, and only those. The newest registration of a
// name wins, so the entry found under o's name may hold another object registered later: that
// entry stays, and o's own (older, covered) entry goes, so that it cannot resurface later as a
// dangling entry when the newer one is removed.
using TQDLForgetHook = void (*)(TSuperXalObject* o, void* ctx);
// Registers `o` under its full name ("@COUNTER/Frames"); the newest registration wins.
using TQDLRegisterHook = void (*)(TSuperXalObject* o, const std::string& fullName, void* ctx);
// An object, or a dictionary, as the QDL text block of its save.
using TSaveToQDLFn = TColBlock* (*)(TSuperXalObject* o, const std::string& name);
using TDicoSaveToQDLFn = TColBlock* (*)(TXalDico* dico, const std::string& name);
// The handler chain asked first at a failed assertion: answering true lets the program go on
// past it. `handled` comes in false.
using TAssertHook = bool (*)(bool handled, const std::string& message);
// The wide text of a translation, a typed value of the data language.
using TTranslationTextFn = std::u16string (*)(TSuperXalObject* value);
// Runs Blowfish keyed from the pass-phrase over `size` bytes in place.
using TStreamCipherFn = void (*)(const std::string& passPhrase, bool encode, uint8_t* data, size_t size);
// The task controller's turn number; false when there is no task controller.
using TProfileTurnFn = bool (*)(int32_t& turn);
// The QDL text writer of a heap census: saves the analyser, the class infos (sorted) and an
// empty list at `path`.
using TCensusWriterFn = bool (*)(const std::string& path, THeapStatusAnalysor* analysor,
                                 const std::vector<TXalClassInfo*>& classInfos);

// The byte packets are values of the data language: how they are made and read.
struct TBytePacketHooks {
    // A new packet holding a copy of the bytes and the declared uncompressed size.
    TSuperXalObject* (*Make)(const uint8_t* bytes, size_t length, int64_t declaredSize) = nullptr;
    // The bytes and declared size of a packet; false when `packet` is not one.
    bool (*Read)(TSuperXalObject* packet, const uint8_t*& bytes, size_t& length, int64_t& declaredSize) = nullptr;
};

struct TFoundationImports {
    // The database's three answers, each with the context it is called with (nil: no database).
    TQDLNameHook QDLNameHook = nullptr;
    void* QDLNameContext = nullptr;
    TQDLForgetHook QDLForgetHook = nullptr;
    void* QDLForgetContext = nullptr;
    TQDLRegisterHook QDLRegisterHook = nullptr;
    void* QDLRegisterContext = nullptr;
    // The QDL text writer (nil: SaveToQDL raises, a dictionary writes nothing).
    TSaveToQDLFn SaveToQDLHook = nullptr;
    TDicoSaveToQDLFn DicoSaveToQDLHook = nullptr;
    // The engine base's assertion chain (nil: nothing is asked), and what runs before the stop
    // when breaking into a debugger is asked for (nil: nothing).
    TAssertHook AssertHook = nullptr;
    void (*AssertBreakHook)() = nullptr;
    // The turn the profiles average over (nil: no turn, no per-turn average).
    TProfileTurnFn ProfileTurn = nullptr;
    // The memory streams' Blowfish, which lives with the data packs (nil: a stream refuses to
    // be enciphered).
    TStreamCipherFn StreamCipher = nullptr;
    // The dictionaries' reader of their translations (nil: a translation found raises).
    TTranslationTextFn TranslationText = nullptr;
    // The heap census's writer (nil: no census file is written).
    TCensusWriterFn HeapCensusWriter = nullptr;
    // The system data buffers' saved bytes (nil: a buffer can be neither saved nor loaded).
    TBytePacketHooks BytePackets;
};

TFoundationImports& FoundationImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots FoundationImportSlots();
