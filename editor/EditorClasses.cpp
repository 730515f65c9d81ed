#include "editor/EditorClasses.h"

#include "editor/benchmark/XalBenchmark.h"
#include "editor/video/AviRecorder.h"
#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& EditorClassList() {
    static const std::vector<TXalClassRef> list = {TXalBenchmarkOneFrame::StaticClass(),
                                                   TXalBenchmarkResult::StaticClass(),
                                                   TXalBenchmarkPropertyManagor::StaticClass()};
    return list;
}

// The benchmark's probes publish nothing: no list needs them.
const std::vector<TXalClassRef>& EditorInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterEditorClasses() { RegisterClassArray(EditorClassList()); }
