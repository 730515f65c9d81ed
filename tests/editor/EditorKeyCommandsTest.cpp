// The developer keys the editor answers: the recorder made for the keys and reached through
// them, the statistics restart in either mode, the cursor follower that comes with the test
// effects, and all of it gone with the recorder.
#include <gtest/gtest.h>

#include "app/tasks/TaskControler.h"
#include "editor/EditorKeyCommands.h"
#include "editor/debug/DebugFollowCursor.h"
#include "editor/video/AviRecorder.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/keys/KeyCommandHooks.h"

namespace {

TEST(EditorKeyCommands, RecorderProfilerAndFollowerAnswerTheKeysUntilReleased) {
    const TKeyCommandHooks saved = KeyCommandHooks();
    KeyCommandHooks() = TKeyCommandHooks();
    auto* flags = XalNew<TCFFlags>();
    auto* tasks = XalNew<TTaskControler>(50000);
    auto* db = XalNew<TQDLDatabase>();

    CreateAviRecorderForKeys();
    auto* recorder = dynamic_cast<TAviRecorder*>(CurrentAviRecorder());
    ASSERT_NE(recorder, nullptr);
    CreateAviRecorderForKeys();  // a second start-up keeps the recorder
    EXPECT_EQ(CurrentAviRecorder(), recorder);
    TKeyCommandHooks& h = KeyCommandHooks();
    ASSERT_TRUE(h.IsRecording && h.StartRecording && h.StopRecording && h.ToggleRecordingPause && h.StartProfiler &&
                h.TestEffectsReloaded && h.ClipboardCopy && h.ClipboardPaste);
    h.ClipboardCopy();  // no editor window yet: nothing to copy or paste
    h.ClipboardPaste();
    EXPECT_FALSE(h.IsRecording());
    h.ToggleRecordingPause();
    EXPECT_TRUE(recorder->IsPaused());
    h.ToggleRecordingPause();
    EXPECT_FALSE(recorder->IsPaused());
    h.StopRecording();  // not recording: nothing
    EXPECT_FALSE(h.IsRecording());

    const struct {
        bool Threshold;
        int32_t Mode;
    } profiler[] = {{true, kDebugStatModeThreshold}, {false, kDebugStatModeNormal}};
    for (const auto& p : profiler) {
        tasks->SetStatisticsReset(false);
        h.StartProfiler(p.Threshold);
        EXPECT_EQ(tasks->GetDebugStatMode(), p.Mode);
        EXPECT_TRUE(tasks->GetStatisticsReset());
    }

    EXPECT_EQ(TDebugFollowCursor::Find(), nullptr);
    h.TestEffectsReloaded();
    TDebugFollowCursor* follower = TDebugFollowCursor::Find();
    ASSERT_NE(follower, nullptr);
    h.TestEffectsReloaded();
    EXPECT_EQ(TDebugFollowCursor::Find(), follower) << "made when missing only";
    TDebugFollowCursor::ReleaseFiled();

    ReleaseAviRecorderForKeys();
    EXPECT_EQ(CurrentAviRecorder(), nullptr);
    EXPECT_FALSE(h.IsRecording || h.StartRecording || h.StartProfiler || h.TestEffectsReloaded || h.ClipboardCopy ||
                 h.ClipboardPaste);

    XalFree(db);
    XalFree(tasks);
    XalFree(flags);
    KeyCommandHooks() = saved;
}

}  // namespace
