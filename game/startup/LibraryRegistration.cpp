/*
 * Joins what the libraries supply separately into program-wide results. One function passes a
 * single step registry through the libraries' registration routines in turn; the other merges
 * their class lists into two vectors and hands both to the registry self-test. Neither keeps state
 * between calls, and both go through the libraries in the same order.
 */
#include "game/startup/LibraryRegistration.h"

#include "app/AppClassList.h"
#include "app/AppSteps.h"
#include "app/modules/ModuleSteps.h"
#include "editor/EditorClasses.h"
#include "editor/EditorSteps.h"
#include "game/modules/XalCluster_RegisterClass_SkullRing.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreSteps.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/RenderSceneSteps.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/RenderWorldSteps.h"
#include "effects/EffectsClasses.h"
#include "units/UnitsClasses.h"
#include "units/UnitsSteps.h"
#include "effects/EffectsSteps.h"
#include "ui/UiClasses.h"
#include "ui/UiSteps.h"
#include "world/WorldClasses.h"
#include "sound/SoundClasses.h"
#include "sound/SoundSteps.h"
#include "session/SessionClasses.h"
#include "session/SessionSteps.h"
#include "world/WorldSteps.h"

// The registry is filled in place, one routine after another. The sequence is the same as in
// ProgramRegistrySelfTest, so the two can be compared line by line when a library is added.
void RegisterLibrarySteps(TModuleStepRegistry& steps) {
    RegisterAppSteps(steps);
    RegisterRenderCoreSteps(steps);
    RegisterRenderSceneSteps(steps);
    RegisterWorldSteps(steps);
    RegisterEffectsSteps(steps);
    RegisterRenderWorldSteps(steps);
    RegisterUnitsSteps(steps);
    RegisterSoundSteps(steps);
    RegisterUiSteps(steps);
    RegisterSessionSteps(steps);
    RegisterEditorSteps(steps);
}

// The exemption test is handed on untouched; being a plain function pointer, it accepts a lambda
// only if that captures nothing.
std::vector<std::string> ProgramRegistrySelfTest(bool (*exemptFromLists)(TXalClassRef)) {
    // Both vectors are local copies, so the appends below leave the libraries' lists as they were.
    // Listed and internal classes stay apart because the self-test takes them as separate
    // arguments.
    std::vector<TXalClassRef> listed = AppClassList();
    std::vector<TXalClassRef> internal = AppInternalClassList();
    // The two iterators come from separate calls, so a list function used here must return a
    // reference to one lasting container; returned by value, they would belong to different
    // vectors.
    listed.insert(listed.end(), RenderCoreClassList().begin(), RenderCoreClassList().end());
    internal.insert(internal.end(), RenderCoreInternalClassList().begin(), RenderCoreInternalClassList().end());
    listed.insert(listed.end(), RenderSceneClassList().begin(), RenderSceneClassList().end());
    internal.insert(internal.end(), RenderSceneInternalClassList().begin(), RenderSceneInternalClassList().end());
    listed.insert(listed.end(), WorldClassList().begin(), WorldClassList().end());
    internal.insert(internal.end(), WorldInternalClassList().begin(), WorldInternalClassList().end());
    listed.insert(listed.end(), EffectsClassList().begin(), EffectsClassList().end());
    internal.insert(internal.end(), EffectsInternalClassList().begin(), EffectsInternalClassList().end());
    listed.insert(listed.end(), RenderWorldClassList().begin(), RenderWorldClassList().end());
    internal.insert(internal.end(), RenderWorldInternalClassList().begin(), RenderWorldInternalClassList().end());
    listed.insert(listed.end(), UnitsClassList().begin(), UnitsClassList().end());
    internal.insert(internal.end(), UnitsInternalClassList().begin(), UnitsInternalClassList().end());
    listed.insert(listed.end(), SoundClassList().begin(), SoundClassList().end());
    internal.insert(internal.end(), SoundInternalClassList().begin(), SoundInternalClassList().end());
    listed.insert(listed.end(), UiClassList().begin(), UiClassList().end());
    internal.insert(internal.end(), UiInternalClassList().begin(), UiInternalClassList().end());
    listed.insert(listed.end(), SessionClassList().begin(), SessionClassList().end());
    internal.insert(internal.end(), SessionInternalClassList().begin(), SessionInternalClassList().end());
    listed.insert(listed.end(), EditorClassList().begin(), EditorClassList().end());
    internal.insert(internal.end(), EditorInternalClassList().begin(), EditorInternalClassList().end());
    // The game's own lists go in last; they have no matching line in RegisterLibrarySteps.
    listed.insert(listed.end(), GameClassList().begin(), GameClassList().end());
    internal.insert(internal.end(), GameInternalClassList().begin(), GameInternalClassList().end());
    return RegistrySelfTest(exemptFromLists, listed, internal);
}
