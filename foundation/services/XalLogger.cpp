/*
 * Reports trouble along separate routes: a developer log file, assertions that stop the program,
 * debug messages, and a dialog that lets the user abort or go on. Log formats an entry, appends it
 * to a block in memory and writes the whole block out again, so the file grows although it is
 * rewritten each time. ShowDataError builds its text with DataErrorText and passes it to
 * ShowAbortIgnoreError, which throws EQuitGame on Abort. The logger and the warning object each
 * sit in a global slot that is nil outside their lifetime, so callers must test it.
 */
#include "foundation/services/XalLogger.h"

#include "foundation/services/FoundationImports.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/services/CFFlags.h"
#include "foundation/containers/ColBlock.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/XalUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"

XAL_IMPLEMENT_CLASS(TXalLogger)
XAL_IMPLEMENT_CLASS(TXalWarning)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNTComputerName)
void TNTComputerName::BindProperties(TPropertyBinder<TNTComputerName>& b) {
    b.prop("UserName", &TNTComputerName::GetUserName, &TNTComputerName::SetUserName);
}

namespace {

TXalLogger* gLogger = nullptr;
TXalWarning* gWarning = nullptr;

const char* const kBanner = "// *****************************************************************";

// The log's dates are written in French, whatever the machine's language.
const char* const kDays[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

std::string Two(int v) { return IntToStrZeroPad(v, 2); }

}  // namespace

// ---- logger ----

TXalLogger* XalLogger() { return gLogger; }

TXalLogger::TXalLogger() {
    FBlock = XalNew<TColBlock>();
    // The previous run's file goes even when developer mode is off, so a log found later belongs
    // to the current run.
    ForceDeleteFile(LogFileName());
}

// The constructor does not fill the slot; XalLogger() stays nil until this has run.
void TXalLogger::RegisterVarGlobal() { gLogger = this; }

void TXalLogger::ReleaseResources() {
    XalFreeAndNil(FBlock);
    // Tested first so that releasing an older logger does not clear the slot of a newer one.
    if (gLogger == this) gLogger = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

std::string TXalLogger::LogFileName() { return platform::UserDataFolder() + "LogError.txt"; }

std::vector<std::string> TXalLogger::FormatEntry(const std::string& message) {
    const platform::TLocalDateTime t = platform::Clock().LocalNow();
    // The double remainder brings any number, negative ones included, into 0 to 6: -1 becomes 6,
    // "samedi", and 7 becomes 0, "dimanche".
    const char* day = kDays[((t.DayOfWeek % 7) + 7) % 7];
    // A month outside 1 to 12 reads as "janvier" rather than indexing past the table.
    const char* month = kMonths[(t.Month >= 1 && t.Month <= 12) ? t.Month - 1 : 0];
    return {
        kBanner,
        std::string("//       ") + day + " " + std::to_string(t.Day) + " " + month + " " +
            IntToStrZeroPad(t.Year, 4) + " à " + Two(t.Hour) + ":" + Two(t.Minute),
        "//       par " + GetComputerNameText(),
        kBanner,
        "-> " + message,
    };
}

void TXalLogger::Log(const std::string& message) {
    const TCFFlags* flags = CFFlags();
    // With no flags, or developer mode off, the message is dropped and not kept in the block
    // either; switching the mode on later does not bring it back.
    if (!flags || !flags->FDevMode) return;
    for (const std::string& line : FormatEntry(message)) FBlock->Add(line);
    // A log that cannot be written must not stop the game.
    platform::WriteWholeFile(LogFileName(), FBlock->GetText());
}

// ---- components ----

std::string TNTComputerName::GetUserName() const { return GetComputerNameText(); }

TXalWarning* XalWarning() { return gWarning; }
TXalWarning::TXalWarning() { gWarning = this; }
void TXalWarning::ReleaseResources() {
    XalFreeAndNil(FObject);
    if (gWarning == this) gWarning = nullptr;
    TSuperXalObject::ReleaseResources();
}

// ---- assertions ----

std::string AssertLocationLine(const void* returnAddress) {
    // The call instruction's address, taken relative to its module so that it is the same
    // from one run to the next.
    uintptr_t a = reinterpret_cast<uintptr_t>(returnAddress) - 4;
    Dl_info info;
    // With a module loaded at 0x100000000, a return address of 0x100001234 gives 0x1230 and prints
    // "00001230". When the module is not found, the low 32 bits of the absolute address are
    // printed.
    if (dladdr(returnAddress, &info) && info.dli_fbase) a -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(a & 0xFFFFFFFFu));
    return std::string("\nat location ") + buf;
}

int32_t gXalAssertLevel = 999;

// Must not be inlined: __builtin_return_address(0) would then give the return address of the
// caller's own frame instead of the place of the assertion.
__attribute__((noinline)) void AssertFailed(bool condition, const std::string& text, const char* file, int line) {
    if (condition) return;
    const TFoundationImports& imports = FoundationImports();
    // A hook that returns true has dealt with the failure, and the caller then continues past its
    // broken condition.
    if (imports.AssertHook && imports.AssertHook(false, text + " (" + file + ":" + std::to_string(line) + ")")) return;
    if (imports.AssertBreakHook) imports.AssertBreakHook();
    platform::TDialogRequest r;
    r.Icon = platform::TDialogIcon::Error;
    r.Buttons = platform::TDialogButtons::Ok;
    r.SystemModal = true;
    r.Caption = text.empty() ? std::string("Assert Failed") : "Assert Failed (" + text + ")";
    r.Text = AssertLocationLine(__builtin_return_address(0)) + "\n" + file + ":" + std::to_string(line);
    platform::Dialogs().Show(r);
    std::abort();
}

// ---- developer messages ----

void SetDebugMessagesOn(bool on) { platform::SetDebugOutputOn(on); }
bool DebugMessagesOn() { return platform::DebugOutputOn(); }

void SendDebugMessage(const std::string& text) { platform::DebugOutput("information", text); }

void SendDebugMessageWithTurn(const std::string& text) {
    const TCFFlags* flags = CFFlags();
    // Without flags the turn reads as 0, so "x" is sent as "0 x".
    SendDebugMessage(std::to_string(flags ? flags->FTurnNumber : 0) + " " + text);
}

// ---- data errors ----

std::string DataErrorText(const std::string& name, const std::string& className, const std::string& message) {
    return "Erreur dans L'objet [" + name + "] de type [" + className + "]\r\n" + message;
}

void ShowAbortIgnoreError(const std::string& text, int abortCode) {
    if (platform::AskAbortIgnore("Erreur", text) == platform::TDialogAnswer::Abort)
        throw EQuitGame(text + " : Abort", abortCode);
}

void ShowDataError(const TSuperXalObject* object, const std::string& message, int abortCode) {
    // A nil object is allowed: both names are then empty and the text shows "[]" for each.
    const std::string name = object ? GetQDLName(object) : std::string();
    const std::string cls = object ? object->ClassName() : std::string();
    ShowAbortIgnoreError(DataErrorText(name, cls, message), abortCode);
}
