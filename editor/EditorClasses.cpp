#include "editor/EditorClasses.h"

#include "editor/benchmark/XalBenchmark.h"
#include "editor/panels/CameraPanels.h"
#include "editor/panels/PickAndMapPanels.h"
#include "editor/tasktest/TaskTestManager.h"
#include "editor/video/AviRecorder.h"
#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& EditorClassList() {
    static const std::vector<TXalClassRef> list = {TXalBenchmarkOneFrame::StaticClass(),
                                                   TXalBenchmarkResult::StaticClass(),
                                                   TXalBenchmarkPropertyManagor::StaticClass(),
                                                   TTaskTestManager::StaticClass()};
    return list;
}

// The benchmark's probes publish nothing, and neither do the test tasks nor the cursor follower,
// which only code makes: no list needs them. The panels are made by the editor's window alone.
const std::vector<TXalClassRef>& EditorInternalClassList() {
    static const std::vector<TXalClassRef> list = {TTournamentEditor_PlayerCameraGroupBox::StaticClass(),
                                                   TTournamentEditor_EditionAnimCameraGroupBox::StaticClass(),
                                                   TTournamentEditor_CameraMoverRadioGroup::StaticClass(),
                                                   TTournamentEditor_AnimCameraSaveLoadGroupBox::StaticClass(),
                                                   TTournamentEditor_GB_Pick::StaticClass(),
                                                   TTournamentEditor_ChangerMap::StaticClass(),
                                                   TTournamentEditor_MenuVitesse::StaticClass()};
    return list;
}

void RegisterEditorClasses() { RegisterClassArray(EditorClassList()); }
