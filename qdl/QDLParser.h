#pragma once
// The one QDL parser: tables from the data module's resource store, the QDL lexer class and
// the QDL reduction class.

#include "qdl/GenericParser.h"

class TQDLParser : public TGenericParser {
    XAL_CLASS(TQDLParser, TGenericParser)
public:
    TQDLParser();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The global QDL parser (nil until one is made).
    static TQDLParser* Global();

    TRessourceStore* GetResourceStore() override;
    std::string GetFullLexFileName() override { return "Parse.dfa"; }
    std::string GetShortLexFileName() override { return "Parse.dfa"; }
    std::string GetFullYaccFileName() override { return "Parse.llr"; }
    std::string GetShortYaccFileName() override { return "Parse.llr"; }
    TXalClassRef GetLexClass() override;
    TXalClassRef GetYaccClass() override;

    // The loading driver's entry: the parse runs inside the parser state "QDLParser", which
    // is left again whatever happens.
    bool ParseQDLFile(const std::string& fileName, TParseResultInfo* result, TSuperXalObject* dependencyPacket);
    // The same for a text in memory.
    bool ParseQDLText(const std::string& text, TParseResultInfo* result, TSuperXalObject* dependencyPacket);

    TSuperXalObject* GetDependencyPacket() const { return FDependencyPacket; }

private:
    TSuperXalObject* FDependencyPacket = nullptr;
};
