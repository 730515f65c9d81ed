#include "editor/EditorClasses.h"

#include "editor/benchmark/XalBenchmark.h"
#include "editor/proplist/PropertyEditors.h"
#include "editor/panels/EditionClipBoard.h"
#include "editor/tasktest/TaskTestManager.h"
#include "editor/video/AviRecorder.h"
#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& EditorClassList() {
    static const std::vector<TXalClassRef> list = {TXalBenchmarkOneFrame::StaticClass(),
                                                   TXalBenchmarkResult::StaticClass(),
                                                   TXalBenchmarkPropertyManagor::StaticClass(),
                                                   TTaskTestManager::StaticClass(),
                                                   TTournamentEditor_ClipBoard::StaticClass()};
    return list;
}

// The benchmark's probes publish nothing, and neither do the test tasks nor the cursor follower,
// which only code makes: no list needs them. The inspector's list-element wrapper is made by the
// inspector alone.
const std::vector<TXalClassRef>& EditorInternalClassList() {
    static const std::vector<TXalClassRef> list = {TObjectBidon::StaticClass()};
    return list;
}

void RegisterEditorClasses() { RegisterClassArray(EditorClassList()); }
