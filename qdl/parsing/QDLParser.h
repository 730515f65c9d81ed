#pragma once
// The one QDL parser: tables from the data module's resource store, the QDL lexer class and
// the QDL reduction class.

#include "foundation/containers/NewList.h"
#include "qdl/parsing/GenericParser.h"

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

    // The semantic groups made by the last parse, in declaration order (the list is the
    // parser's; the groups belong to whoever loads the file).
    TNewList* GetSemanticGroups() const { return FSemanticGroups; }
    // A new empty list replaces the last parse's (its groups are not released).
    void ResetSemanticGroups();
    // Releases the groups of the last parse (a failed or bare parse hands them to nobody).
    void FreeSemanticGroups();

private:
    TSuperXalObject* FDependencyPacket = nullptr;
    TNewList* FSemanticGroups = nullptr;
};
