#pragma once
// How the program reports trouble: the developer error log, assertions for broken internal
// invariants, developer messages, the data-error dialog, and the computer-name component.
// Bad data from outside never reaches AssertFailed: it raises EXalReadError (XalException.h),
// which a caller can recover from.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"

// The developer error log "LogError.txt", in the per-user data folder. Deleted when the
// logger is created; while developer mode is on, each Log rewrites it with every entry of
// the run.
class TColBlock;

class TXalLogger : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalLogger, TSuperXalObjectSingleton)
public:
    TXalLogger();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    void Log(const std::string& message);
    // Every line logged since start-up.
    const TColBlock* Block() const { return FBlock; }

    static std::string LogFileName();
    // The five lines of one entry, dated with the platform clock's local time.
    static std::vector<std::string> FormatEntry(const std::string& message);

private:
    TColBlock* FBlock = nullptr;
};

TXalLogger* XalLogger();

// A component that publishes the computer's name as "UserName" (the setter does nothing).
class TNTComputerName : public TSuperXalObject {
    XAL_CLASS(TNTComputerName, TSuperXalObject)
public:
    std::string GetUserName() const;
    void SetUserName(const std::string&) {}
};

// An empty service object, kept in its global slot; it owns one object.
class TXalWarning : public TSuperXalObject {
    XAL_CLASS(TXalWarning, TSuperXalObject)
public:
    TXalWarning();
    void ReleaseResources() override;
    TSuperXalObject* FObject = nullptr;
};
TXalWarning* XalWarning();

// For broken internal invariants only. When `condition` is false: an error box captioned
// "Assert Failed" (with " (text)" when text is given) whose text locates the call, then the
// program stops at once.
// The call site comes from compiler builtins (std::source_location is missing from the
// clang that builds the fuzz targets).
void AssertFailed(bool condition, const std::string& text = std::string(), const char* file = __builtin_FILE(),
                  int line = __builtin_LINE());
// A failed assertion asks the engine base's handler chain first, then runs the break routine
// (both slots of FoundationImports()). The assertion level is the "-assertmode" option.
extern int32_t gXalAssertLevel;
// The location line of the box: "\nat location " and 8 upper-case hexadecimal digits.
std::string AssertLocationLine(const void* returnAddress);

// Developer messages (off by default).
void SetDebugMessagesOn(bool on);
bool DebugMessagesOn();
void SendDebugMessage(const std::string& text);
// The turn number of the flags, a blank, and the text.
void SendDebugMessageWithTurn(const std::string& text);

// "Erreur dans L'objet [" name "] de type [" class "]", CR LF and the message.
std::string DataErrorText(const std::string& name, const std::string& className, const std::string& message);
// Shows `text` in an error box with Abort and Ignore. Abort raises EQuitGame with the text
// followed by " : Abort" and `abortCode`; Ignore returns and the caller goes on.
void ShowAbortIgnoreError(const std::string& text, int abortCode = 0);
// The data-error dialog of a data object whose loaded fields are wrong.
void ShowDataError(const TSuperXalObject* object, const std::string& message, int abortCode = 0);
