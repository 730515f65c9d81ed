#pragma once
// A parser service: loads a lexer table and a parse table once and parses files or strings
// with them, each parse with a fresh consumer, lexer and parser.

#include <string>

#include "foundation/object/SuperXalObject.h"

class SSLexConsumer;
class SSLexTable;
class SSYaccTable;
class SSYacc;
class TParseResultInfo;
class TRessourceStore;

class TGenericParser : public TSuperXalObjectSingleton {
    XAL_CLASS(TGenericParser, TSuperXalObjectSingleton)
public:
    TGenericParser() = default;
    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual TRessourceStore* GetResourceStore() { return nullptr; }
    virtual std::string GetFullLexFileName() { return {}; }
    virtual std::string GetShortLexFileName() { return {}; }
    virtual std::string GetFullYaccFileName() { return {}; }
    virtual std::string GetShortYaccFileName() { return {}; }
    virtual TXalClassRef GetLexClass();
    virtual TXalClassRef GetYaccClass();
    virtual void LoadTables();
    // True on success; the result carries the error's line, offset and message otherwise.
    virtual bool ParseFile(const std::string& fileName, TParseResultInfo* result);
    bool ParseString(const std::string& text, TParseResultInfo* result);

    SSLexTable* GetLexTable() const { return FLexTable; }
    SSYaccTable* GetYaccTable() const { return FYaccTable; }
    bool GetUseRessourceStore() const { return FUseRessourceStore; }

protected:
    // The tables come from GetResourceStore's items "Parse.dfa" and "Parse.llr".
    bool FUseRessourceStore = false;
    // Runs one parse over `consumer` (owned from here on).
    bool RunParse(SSLexConsumer* consumer, const std::string& fileName, TParseResultInfo* result);
    // Called with the parser made for a parse, before it runs.
    virtual void PrepareParser(SSYacc* parser) { (void)parser; }

private:
    SSLexTable* FLexTable = nullptr;
    SSYaccTable* FYaccTable = nullptr;
};
