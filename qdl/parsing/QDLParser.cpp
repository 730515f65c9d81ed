/*
 * Sets up and runs a QDL parse for a file or a text. Both entries go through RunQDLParse, which
 * installs the caller's dependency packet, empties the constant table and enters the parser state
 * before parsing starts. The reductions find this object through Global(), so their semantic
 * groups land in the registered instance.
 */
#include "qdl/parsing/QDLParser.h"

#include "qdl/parsing/MD_QDL.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/parsing/QDLLexClass.h"
#include "qdl/model/QDLTables.h"
#include "qdl/parsing/QDLYaccClass.h"

XAL_IMPLEMENT_CLASS(TQDLParser)

namespace {
TQDLParser* gQDLParser = nullptr;
}

TQDLParser::TQDLParser() {
    FUseRessourceStore = true;
    TQDLConstTable::Ensure();
    TQDLTemplateTable::Ensure();
    TQDLGroupeSemantiqueTable::Ensure();
    FSemanticGroups = XalNew<TNewList>();
}

void TQDLParser::FreeSemanticGroups() {
    // The groups go first, while the list still names them; ResetSemanticGroups then replaces the
    // list itself.
    if (FSemanticGroups)
        for (int i = 0; i < FSemanticGroups->GetCount(); ++i) XalFree(FSemanticGroups->GetItem(i));
    ResetSemanticGroups();
}

void TQDLParser::ResetSemanticGroups() {
    XalFree(FSemanticGroups);
    FSemanticGroups = XalNew<TNewList>();
}

void TQDLParser::RegisterVarGlobal() { gQDLParser = this; }

void TQDLParser::ReleaseResources() {
    // Only the registered instance clears the global, so releasing another parser leaves it in
    // place.
    if (gQDLParser == this) gQDLParser = nullptr;
    XalFreeAndNil(FSemanticGroups);
    TGenericParser::ReleaseResources();
}

TQDLParser* TQDLParser::Global() { return gQDLParser; }

TRessourceStore* TQDLParser::GetResourceStore() { return TMD_QDL::Instance()->GetRessourceStore(); }

TXalClassRef TQDLParser::GetLexClass() { return TQDLLexClass::StaticClass(); }
TXalClassRef TQDLParser::GetYaccClass() { return TQDLYaccClass::StaticClass(); }

namespace {
// One QDL parse: the caller's dependency packet for its length, the file's constants emptied
// first, and the parser state marked as parsing.
template <class F> bool RunQDLParse(TSuperXalObject*& packetSlot, TSuperXalObject* dependencyPacket, F&& parse) {
    // A destructor does the clearing, so the slot is emptied on an exception too and never keeps a
    // pointer to the caller's packet.
    struct TPacketScope {
        TSuperXalObject*& Slot;
        ~TPacketScope() { Slot = nullptr; }
    } packet{packetSlot};
    packetSlot = dependencyPacket;
    if (TQDLConstTable* constants = TQDLConstTable::Global()) constants->Clear();
    TParserStateScope state(true, "QDLParser");
    return parse();
}
}  // namespace

bool TQDLParser::ParseQDLFile(const std::string& fileName, TParseResultInfo* result, TSuperXalObject* dependencyPacket) {
    return RunQDLParse(FDependencyPacket, dependencyPacket, [&] { return ParseFile(fileName, result); });
}

bool TQDLParser::ParseQDLText(const std::string& text, TParseResultInfo* result, TSuperXalObject* dependencyPacket) {
    return RunQDLParse(FDependencyPacket, dependencyPacket, [&] { return ParseString(text, result); });
}
