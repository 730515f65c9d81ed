#pragma once
// Whether a QDL parse is running, for the constructors that behave differently inside one.
// Parses nest: each Enter saves the outer values, each Leave restores them.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TParsingInstance : public TSuperXalObject {
    XAL_CLASS(TParsingInstance, TSuperXalObject)
public:
    TParsingInstance() = default;
    bool GetIsParsing() const { return FIsParsing; }
    void SetIsParsing(bool v) { FIsParsing = v; }
    const std::string& GetParseContext() const { return FParseContext; }
    void SetParseContext(const std::string& v) { FParseContext = v; }

private:
    bool FIsParsing = false;
    std::string FParseContext;
};

class TParserState : public TSuperXalObjectSingleton {
    XAL_CLASS(TParserState, TSuperXalObjectSingleton)
public:
    TParserState() = default;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The global parser state (made on first use when start-up has not made it).
    static TParserState* Global();

    void Enter(bool isParsing, const std::string& context);
    void Leave();
    size_t Depth() const { return FStack.size(); }

    bool GetIsParsing() const { return FIsParsing; }
    void SetIsParsing(bool v) {
        FIsParsing = v;
        Update();
    }
    const std::string& GetParseContext() const { return FParseContext; }
    void SetParseContext(const std::string& v) {
        FParseContext = v;
        Update();
    }
    // Whether a QDL parse runs (IsParsing with the context "QDLParser"). Every node made
    // during a parse asks, so the answer is kept rather than compared each time.
    bool IsQDLParse() const { return FIsQDLParse; }

    static constexpr const char* QDL_CONTEXT = "QDLParser";

private:
    void Update() { FIsQDLParse = FIsParsing && FParseContext == QDL_CONTEXT; }

    bool FIsParsing = false;
    bool FIsQDLParse = false;
    std::string FParseContext;
    std::vector<TParsingInstance*> FStack;
};

// Enter on construction, Leave on destruction: an exception cannot leave a parse entered.
class TParserStateScope {
public:
    TParserStateScope(bool isParsing, const std::string& context) { TParserState::Global()->Enter(isParsing, context); }
    ~TParserStateScope() { TParserState::Global()->Leave(); }
    TParserStateScope(const TParserStateScope&) = delete;
    TParserStateScope& operator=(const TParserStateScope&) = delete;
};
