/*
 * Drives the benchmark object from the keyboard by notifying its own events, so that a key press
 * and a data effect take the same path. Every press looks the object up by name in the global
 * database, and no pointer is held between presses. The useful order is start, comment, stop, then
 * save.
 */
#include "editor/benchmark/BenchmarkKeys.h"

#include "editor/benchmark/XalBenchmark.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/keys/XalKeyHandler.h"

namespace {
constexpr const char* kBenchmarkName = "DefaultConst/Benchmark";

TXalBenchmarkPropertyManagor* DataBenchmark() {
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* bench = db ? dynamic_cast<TXalBenchmarkPropertyManagor*>(db->FindObject(kBenchmarkName)) : nullptr;
    if (!bench) SendDebugMessage("Benchmark : no " + std::string(kBenchmarkName));
    return bench;
}

// The keys go through the events, as the data's effects do.
void Fire(TXalNotifyEventObject_WithEvent* (TXalBenchmarkPropertyManagor::*event)() const, TSuperXalObject* sender) {
    // The getter is a member pointer so that one function serves the four keys. Without a
    // benchmark the press only leaves the debug message.
    if (TXalBenchmarkPropertyManagor* bench = DataBenchmark())
        if (TXalNotifyEventObject_WithEvent* e = (bench->*event)()) e->Notify(sender, 0);
}
}  // namespace

void BindBenchmarkKeys() {
    const int32_t ctrlShift = TXalKeyHandler::kCtrlShiftOffset;
    using B = TXalBenchmarkPropertyManagor;
    TXalKey::CreateDevKey(ctrlShift + 'N', [](TXalKey*) { Fire(&B::GetStartEvent, nullptr); },
                          "Ctrl + shift N: Benchmark Start");
    TXalKey::CreateDevKey(ctrlShift + 'T', [](TXalKey*) {
        // The list is the event's sender and lives only for this call, so a handler must take its
        // lines during Notify and never keep the pointer.
        auto* lines = XalNew<TNewStringList>();
        lines->Add("Commentaire (Ctrl + shift T)");
        Fire(&B::GetAddFrameCommentEvent, lines);
        XalFree(lines);
    }, "Ctrl + shift T: Benchmark Comment");
    TXalKey::CreateDevKey(ctrlShift + 'O', [](TXalKey*) { Fire(&B::GetStopEvent, nullptr); },
                          "Ctrl + shift O: Benchmark Stop");
    TXalKey::CreateDevKey(ctrlShift + 'S', [](TXalKey*) { Fire(&B::GetSaveEvent, nullptr); },
                          "Ctrl + shift S: Benchmark Save");
}
