// The texture manager on the null device: reduced uploads raised later, per-frame figures,
// eviction under budget pressure, failures that end, device release and restore; the texture
// dictionary's keys and its release of unused textures.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/object/XalException.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/SimpleCounter.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "platform/device/NullDevice.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

using namespace platform;

// Fixture that runs the manager on a null device with a known budget, a manual clock and recorded
// device calls. Tests make textures with Make, set them on a stage, which uploads them when
// needed, and step with NextFrame, where the manager closes its figures and decides what to raise
// or evict.
class TextureManagorTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        if (!CFFlags()) FFlags = XalNew<TCFFlags>();
        CFFlags()->FFrameNumber = 1;
        FDialogs.Headless.SetQuiet(true);
        SetClock(&Clock);
        TNullAdapter a;
        // The one mode offered is the one ChangeMode asks for below.
        a.Modes = {{800, 600, 60, kFmtX8R8G8B8}};
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        // CountOf reads this record, so the tests that count CreateTexture calls depend on it.
        System->RecordCalls(true);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(800, 600, 32, true, true);
        CreateSurfaceFactories();
        // The budget, 1048576 bytes, is in place before the manager is made. Changing it later
        // takes SetBudget.
        Init->XalDirectX8ApplicationInstance()->TextureMemoryToUse = 1 << 20;
        M = XalNew<TTextureManagor>();
    }
    void TearDown() override {
        // Gives back the reference taken in Make. A test that releases a texture itself must first
        // take it off this list.
        for (TDXSurfaceForTextureIm* t : FTextures) t->ReleaseRef();
        XalFree(M);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
        ReleaseSurfaceFactories();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        Application().Reset();
        // The clock is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        SetClock(nullptr);
        XalFree(FFlags);
    }
    // A texture made in memory (DXT1, 64 x 64: five levels, 2728 bytes; 680 without level 0).
    TDXSurfaceForTextureIm* Make(int side = 64) {
        TTarga t(side, side);
        auto* tex = XalNew<TDXSurfaceForTextureIm>();
        // Names follow the order of creation, T0, T1 and so on. The log and dialog tests compare
        // against these names.
        tex->CreateFromTarga("T" + std::to_string(FTextures.size()), 0, t);
        tex->AddRef();
        FTextures.push_back(tex);
        return tex;
    }
    void NextFrame() {
        // The frame number moves between the two calls: EndFrame still sees the frame that was
        // drawn, BeginFrame the new one.
        M->EndFrame();
        ++CFFlags()->FFrameNumber;
        M->BeginFrame();
    }
    void SetBudget(int64_t bytes) {
        Init->XalDirectX8ApplicationInstance()->TextureMemoryToUse = bytes;
        // Restoring makes the manager take up the new amount. Textures already in video memory
        // stay there, which the eviction test relies on when it widens the budget.
        M->RestoreDeviceObjects();
    }

    TCFFlags* FFlags = nullptr;
    TScopedDialogs FDialogs;
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TTextureManagor* M = nullptr;
    std::vector<TDXSurfaceForTextureIm*> FTextures;
};

TEST_F(TextureManagorTest, ANewTextureGoesUpReducedAndIsRaisedInAFrameWithoutUploads) {
    TDXSurfaceForTextureIm* t = Make();
    // A 4 x 4 texture has a single level, so there is nothing to leave out on the first upload.
    TDXSurfaceForTextureIm* single = Make(4);
    M->BeginFrame();
    ASSERT_EQ(W->SetTexture0(t), kDeviceOk);
    ASSERT_EQ(W->SetTexture1(single), kDeviceOk);
    ASSERT_NE(t->VideoTexture(), nullptr);
    // Level 0 is skipped at first: 32 wide with 4 levels, 680 bytes instead of 2728.
    EXPECT_EQ(t->VideoTexture()->Width(), 32);
    EXPECT_EQ(t->VideoTexture()->Levels(), 4);
    EXPECT_EQ(single->VideoTexture()->Width(), 4);  // one level: full size at once
    EXPECT_EQ(single->SkippedLevels, 0);
    EXPECT_DOUBLE_EQ(M->GetCursorValue(), 1.0);
    // Uploads this frame: nothing is raised at its end.
    NextFrame();
    EXPECT_EQ(t->VideoTexture()->Width(), 32);
    // Both uploads of the frame just ended are counted, the reduced one and the full one.
    EXPECT_EQ(M->NbAGPTransfert, 2);
    W->EndScene();
    W->SetTexture0(t);
    // The frame that ends here set a texture but uploaded none, which is the condition for raising
    // one.
    NextFrame();
    EXPECT_EQ(t->VideoTexture()->Width(), 64);
    EXPECT_EQ(t->VideoTexture()->Levels(), 5);
    EXPECT_EQ(t->SkippedLevels, 0);
    // After the raise the budget carries the full chain of 2728 bytes and the 8 of the small
    // texture. The 680 of the reduced version no longer count.
    EXPECT_EQ(M->FreeBudget(), M->Budget() - 2728 - 8);
    EXPECT_EQ(M->Resident().size(), 2u);
}

// The inspector's resource counters follow the live system and video textures and their bytes.
TEST_F(TextureManagorTest, RessourceCountersFollowLiveTexturesAndTheirBytes) {
    auto value = [](TRessourceCounter c) { return RessourceCounter(c)->GetValue(); };
    // The counters belong to the process, so the test notes where they stand and compares
    // differences.
    const int64_t systems = value(TRessourceCounter::MipMapSystemTextureObjectCounter);
    const int64_t systemBytes = value(TRessourceCounter::MipMapSystemTextureTotalSize);
    const int64_t videos = value(TRessourceCounter::VideoTextureObjectCounter);
    const int64_t videoBytes = value(TRessourceCounter::VideoTextureTotalSize);
    TDXSurfaceForTextureIm* t = Make();
    EXPECT_EQ(value(TRessourceCounter::MipMapSystemTextureObjectCounter), systems + 1);
    // The system copy holds all five levels from the start: 2048 + 512 + 128 + 32 + 8 = 2728
    // bytes.
    EXPECT_EQ(value(TRessourceCounter::MipMapSystemTextureTotalSize), systemBytes + 2728);
    M->BeginFrame();
    ASSERT_EQ(M->SetTexture(0, t), 0);
    EXPECT_EQ(value(TRessourceCounter::VideoTextureObjectCounter), videos + 1);
    // The video size is asked of the texture itself, since a first upload is reduced and smaller
    // than the system copy.
    EXPECT_EQ(value(TRessourceCounter::VideoTextureTotalSize), videoBytes + t->VideoTexture()->GetTotalSize());
    t->ReleaseVideoTexture();
    EXPECT_EQ(value(TRessourceCounter::VideoTextureObjectCounter), videos);
    EXPECT_EQ(value(TRessourceCounter::VideoTextureTotalSize), videoBytes);
    // Taken off the list before the release, or TearDown would release it a second time.
    FTextures.pop_back();
    t->ReleaseRef();
    EXPECT_EQ(value(TRessourceCounter::MipMapSystemTextureObjectCounter), systems);
    EXPECT_EQ(value(TRessourceCounter::MipMapSystemTextureTotalSize), systemBytes);
}

// One whole frame is logged: every set, then each texture once, in the user's folder.
TEST_F(TextureManagorTest, TheTextureLogCoversOneWholeFrame) {
    TDXSurfaceForTextureIm* a = Make();
    TDXSurfaceForTextureIm* b = Make();
    M->BeginFrame();
    M->SetTexture(0, b);  // before the logged frame
    // Switched on in the middle of a frame, it waits for the next one to begin. The set of b just
    // before is therefore missing from the log.
    SetOrdProp(M, "LogTextureInVideo", 1);  // as the developers' inspector does
    NextFrame();
    M->SetTexture(0, a);
    M->SetTexture(1, b);
    M->SetTexture(0, a);
    NextFrame();
    // The switch turns itself off once its frame has been written.
    EXPECT_FALSE(M->LogTextureInVideo);
    std::string set, used;
    ASSERT_TRUE(ReadWholeFile(UserDataFolder() + "LogTexture.txt", set));
    ASSERT_TRUE(ReadWholeFile(UserDataFolder() + "LogTextureUsed.txt", used));
    // The first file lists the sets in order with repeats, so T0 appears twice.
    EXPECT_EQ(set, "object LogTexture : TNewStringList\n  ContentList = STRINGLIST[\n    \"T0\",\n    \"T1\",\n    \"T0\"]\nend\n");
    // The second file lists each texture once, in the order of first use.
    EXPECT_EQ(used, "object LogTextureUsed : TNewStringList\n  ContentList = STRINGLIST[\n    \"T0\",\n    \"T1\"]\nend\n");
    // Later frames log nothing more.
    std::remove((UserDataFolder() + "LogTexture.txt").c_str());
    M->SetTexture(0, a);
    NextFrame();
    // The old file was removed above, so finding one here would mean a later frame had been
    // logged.
    EXPECT_FALSE(FileExists(UserDataFolder() + "LogTexture.txt"));
}

TEST_F(TextureManagorTest, BytesCountOncePerFrameAndCallsEveryTime) {
    TDXSurfaceForTextureIm* t = Make();
    M->BeginFrame();
    EXPECT_EQ(M->SetTexture(0, t), 0);
    EXPECT_EQ(M->SetTexture(1, t), 0);
    NextFrame();
    EXPECT_EQ(M->NbSetTexture, 2);
    // The 680 bytes count once although two stages use the texture. They read as 0.68, so the
    // figure is in thousands of bytes whatever its name says.
    EXPECT_FLOAT_EQ(M->TextureUsedEnMB, 0.68f);
    // The cursor is the share of the budget in use, scaled by 0.8: a frame that used the whole
    // budget would read 0.8.
    EXPECT_DOUBLE_EQ(M->GetCursorValue(), 680 * 0.8 / M->Budget());
}

TEST_F(TextureManagorTest, UnderBudgetPressureOnlyATextureIdleFor20FramesIsEvicted) {
    // Two one-level textures (never raised) of 8 bytes leave less than 20 % free.
    SetBudget(18);
    TDXSurfaceForTextureIm* idle = Make(4);
    TDXSurfaceForTextureIm* busy = Make(4);
    M->BeginFrame();
    // The last use of idle is in frame 1. The two textures take 16 of the 18 bytes; the 2 left are
    // below a fifth of the budget, 3.6, so there is pressure from here on.
    M->SetTexture(0, idle);
    M->SetTexture(0, busy);
    // Twenty steps take the frame number to 21, which is exactly 20 after the last use of idle.
    // The limit must be passed, not just reached, so the eviction comes with the next step.
    for (int f = 0; f < 20; ++f) {
        NextFrame();
        M->SetTexture(0, busy);
    }
    EXPECT_NE(idle->VideoTexture(), nullptr);  // 20 frames idle: kept
    NextFrame();
    EXPECT_EQ(idle->VideoTexture(), nullptr);
    EXPECT_NE(busy->VideoTexture(), nullptr);
    // With room enough nothing goes, however idle.
    SetBudget(1 << 20);
    M->SetTexture(0, idle);
    // Neither texture is set in these 30 frames, well past the idle limit, and both stay because
    // 16 bytes are nothing against the wide budget.
    for (int f = 0; f < 30; ++f) NextFrame();
    EXPECT_EQ(M->Resident().size(), 2u);
}

TEST_F(TextureManagorTest, ABudgetSmallerThanOneTextureEvictsTheRestAndStillDraws) {
    SetBudget(100);
    TDXSurfaceForTextureIm* a = Make();
    TDXSurfaceForTextureIm* b = Make();
    M->BeginFrame();
    // Even reduced, the texture needs 680 bytes against a budget of 100, and the set still
    // succeeds.
    EXPECT_EQ(M->SetTexture(0, a), 0);
    EXPECT_EQ(M->SetTexture(0, b), 0);
    // Making room for b cost a its place at once, without waiting for the idle limit.
    EXPECT_EQ(a->VideoTexture(), nullptr);
    EXPECT_NE(b->VideoTexture(), nullptr);
    // Going over the budget is not an upload failure, so the user is not asked anything.
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(TextureManagorTest, AFailedUploadIsBoundedIgnoreRetriesNextTimeAndOKQuits) {
    TDXSurfaceForTextureIm* resident = Make();
    TDXSurfaceForTextureIm* t = Make();
    M->BeginFrame();
    M->SetTexture(0, resident);
    // Clears the record so that the count below covers the failing set alone.
    System->ClearCalls();
    // The failure lasts until ClearFailures, so each retry inside the manager meets it too.
    // Without a bound on attempts the set would not return.
    System->FailCall("CreateTexture", kErrOutOfVideoMemory);
    FDialogs.Headless.Script({TDialogAnswer::Ignore});
    EXPECT_NE(M->SetTexture(0, t), 0);
    // Each attempt may evict and try again, but the number of creations stays within the manager's
    // limit.
    EXPECT_LE(System->CountOf("CreateTexture"), size_t(TTextureManagor::kAllocationAttempts));
    EXPECT_EQ(M->Resident().size(), 0u);  // everything was evicted to make room
    ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(FDialogs.Headless.Last().Text,
              "Texture : [T1] \nUne erreur s'est produit pendant le transfert vers la mémoire vidéo. ");
    System->ClearFailures();
    // The earlier failure is not remembered against the texture: setting it again starts a new
    // upload.
    EXPECT_EQ(M->SetTexture(0, t), 0);
    EXPECT_NE(t->VideoTexture(), nullptr);

    TDXSurfaceForTextureIm* u = Make();
    System->FailCall("CreateTexture", kErrOutOfVideoMemory);
    FDialogs.Headless.Script({TDialogAnswer::Abort});
    // Abort leaves the set by an exception and not by a return value, so reaching the line after
    // the call is itself the failure.
    try {
        M->SetTexture(0, u);
        ADD_FAILURE() << "no quit";
    } catch (const EQuitGame& e) {
        EXPECT_EQ(e.Code(), 0);
    }
    System->ClearFailures();
}

TEST_F(TextureManagorTest, ReleaseGivesTheBudgetBackAndRestoreUploadsLazilyAgain) {
    TDXSurfaceForTextureIm* t = Make();
    M->BeginFrame();
    M->SetTexture(0, t);
    EXPECT_GT(M->TotalTransfertMB(), 0.0);
    M->ReleaseDeviceObjects();
    EXPECT_EQ(t->VideoTexture(), nullptr);
    // What was resident is given back in full, so the free part equals the whole budget again.
    EXPECT_EQ(M->FreeBudget(), M->Budget());
    M->RestoreDeviceObjects();
    // Restoring starts the transfer total afresh and uploads nothing by itself; the texture comes
    // back at the next set.
    EXPECT_EQ(M->TotalTransfertMB(), 0.0);
    EXPECT_EQ(M->SetTexture(0, t), 0);
    EXPECT_NE(t->VideoTexture(), nullptr);
    // Forced reload drops every resident texture at the next set.
    M->ForceReloadAll = true;
    const size_t created = System->CountOf("CreateTexture");
    M->SetTexture(0, t);
    // The texture was resident, so a new creation can come only from the forced drop.
    EXPECT_GT(System->CountOf("CreateTexture"), created);
    // The set that carries out the reload also clears the request, or each later set would reload
    // again.
    EXPECT_FALSE(M->ForceReloadAll);
    // So does the published event's notification.
    ASSERT_NE(M->ForceReloadAll_Event, nullptr);
    // The notification does no more than raise the flag; the textures are dropped at the next set.
    M->ForceReloadAll_Event->Notify(nullptr, 0);
    EXPECT_TRUE(M->ForceReloadAll);
    const size_t again = System->CountOf("CreateTexture");
    M->SetTexture(0, t);
    EXPECT_GT(System->CountOf("CreateTexture"), again);
    EXPECT_FALSE(M->ForceReloadAll);
}

TEST_F(TextureManagorTest, TheDebugMipLevelStepsDownNoFurtherThanZero) {
    M->RaiseDebugMaxMipMapLevel();
    M->LowerDebugMaxMipMapLevel();
    // One step up and two down would give -1 without the lower limit.
    M->LowerDebugMaxMipMapLevel();
    EXPECT_EQ(M->Debug_MaxMipMapLevel, 0);
    M->RaiseDebugMaxMipMapLevel();
    EXPECT_EQ(M->Debug_MaxMipMapLevel, 1);
}

// With no key commands yet, the property tables are how a developer reaches these: each is
// written and read through its published property, and the event's notification works there.
TEST_F(TextureManagorTest, TheDeveloperSwitchesAreReachedThroughThePropertyTable) {
    TXalClassRef cls = M->GetClassType();
    for (const char* name : {"Debug_MaxMipMapLevel", "NbCycleAVide"}) {
        const TXalPropInfo* p = cls->FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        ASSERT_TRUE(p->CanWrite()) << name;
        p->Accessor->SetOrd(M, 3);
        EXPECT_EQ(p->Accessor->GetOrd(M), 3) << name;
    }
    // Read straight from the fields, to show that the accessors reached the manager's own values.
    EXPECT_EQ(M->Debug_MaxMipMapLevel, 3);
    EXPECT_EQ(M->NbCycleAVide, 3);
    const TXalPropInfo* event = cls->FindProperty("ForceReloadAll_Event");
    ASSERT_NE(event, nullptr);
    // The event object is published for reading alone: a developer calls its Notify but cannot put
    // another object in its place.
    EXPECT_FALSE(event->CanWrite());
    auto* notifier = dynamic_cast<TXalNotifyEventObject_WithEvent*>(event->Accessor->GetObj(M));
    ASSERT_NE(notifier, nullptr);
    notifier->Notify(nullptr, 0);
    EXPECT_TRUE(M->ForceReloadAll);
}

TEST_F(TextureManagorTest, ARenderTargetFitsTheScreenReportsItsAskedSizeAndNeverSpins) {
    Init->XalDirectX8ApplicationInstance()->ScreenWidth = 800;
    Init->XalDirectX8ApplicationInstance()->ScreenHeight = 600;
    auto* rt = XalNew<TDXSurfaceForTextureIM_RenderTarget>();
    rt->AddRef();
    rt->Create("", 1024, 1024, 0, 32, true);
    ASSERT_TRUE(rt->Usable());
    // A side of 1024 does not fit a screen 600 high, so the surface drops to 512, the next power
    // of two that does. The asked size is still what GetWidth reports, so callers need not know.
    EXPECT_EQ(rt->CreatedWidth(), 512);
    EXPECT_EQ(rt->CreatedHeight(), 512);
    EXPECT_EQ(rt->GetWidth(), 1024);
    EXPECT_EQ(rt->GetHeight(), 1024);
    // An empty name is replaced by a generated one. rfind with position 0 tests whether the name
    // starts with the prefix.
    EXPECT_EQ(rt->BitmapFile().rfind("AutoName_", 0), 0u);
    M->BeginFrame();
    EXPECT_EQ(M->SetTexture(0, rt), 0);
    EXPECT_TRUE(M->Resident().empty());  // never the manager's to evict

    // Release and restore through the device owner's walks.
    rt->ReleaseDeviceObjects();
    EXPECT_FALSE(rt->Usable());
    rt->RestoreDeviceObjects();
    EXPECT_TRUE(rt->Usable());

    // No memory at all: creation gives up and the target says it is unusable.
    System->FailCall("CreateTexture", kErrOutOfVideoMemory);
    System->ClearCalls();
    // The creation attempts are bounded here too, and the result is false instead of an exception.
    EXPECT_FALSE(rt->CreateSurface());
    EXPECT_LE(System->CountOf("CreateTexture"), size_t(TDXSurfaceForTextureIM_RenderTarget::kCreationAttempts));
    EXPECT_FALSE(rt->Usable());
    // An unusable target is refused at the set, so the caller learns of it by the non-zero result.
    EXPECT_NE(M->SetTexture(0, rt), 0);
    System->ClearFailures();
    rt->ReleaseRef();
}

TEST_F(TextureManagorTest, CriteriaSetTheirTextureOrNoneOnTheirStage) {
    TDXSurfaceForTextureIm* t = Make();
    M->BeginFrame();
    // Applying the criterion goes through the normal set: the device wrapper remembers the
    // texture, and it is uploaded on the way.
    t->GetCritere()->Apply();
    EXPECT_EQ(W->RememberedTexture(0), t);
    EXPECT_NE(t->VideoTexture(), nullptr);
    TDisplayCritereDXSurfaceForTextureIM* none = TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(0);
    // The default criterion of a stage is made once and shared. Stage 2 has none, so callers must
    // expect null there.
    EXPECT_EQ(TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(0), none);
    EXPECT_EQ(TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(2), nullptr);
    none->Apply();
    EXPECT_EQ(W->RememberedTexture(0), nullptr);
    // The shared defaults outlive the fixture unless released here.
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
}

TEST(TextureDico, KeysIgnoreCaseSlashesAndALeadingBackslashAndUnusedTexturesGo) {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        registered = true;
    }
    auto* dico = XalNew<TDXSurfaceForTextureImDico>();
    TDXSurfaceForTextureIm* a = dico->GetTexture("Data\\Tex\\Mur.tga");
    EXPECT_EQ(dico->GetTexture("\\data/tex/MUR.TGA"), a);
    // The extension does not count either: a .bmp name finds the texture stored under .TGA.
    EXPECT_EQ(dico->GetTexture("Data/Tex/Mur.bmp"), a);
    EXPECT_EQ(a->BitmapFile(), "Data\\Tex\\Mur.TGA");
    TDXSurfaceForTextureIm* kept = dico->GetTextureStage1("Data\\Tex\\Sol.tga");
    EXPECT_EQ(kept->TextureStage(), 1);
    kept->AddRef();  // a drawing object holds it
    EXPECT_EQ(dico->Count(), 2);
    // Mur is held by the dictionary alone and goes. Sol has the extra reference taken above and
    // stays.
    dico->XalFreeAllTextureWithRefCountZero();
    EXPECT_EQ(dico->Count(), 1);
    EXPECT_EQ(dico->Find("data\\tex\\sol.TGA"), kept);
    EXPECT_EQ(dico->Find("Data\\Tex\\Mur.TGA"), nullptr);
    // A render target nobody else holds stays: persistent scenes draw into it.
    auto* rt = XalNew<TDXSurfaceForTextureIM_RenderTarget>();
    rt->Create("Reflet", 64, 64, 0, 32, false);
    dico->XalFreeAllTextureWithRefCountZero();
    // Create entered the target in the dictionary under its name; the test did not add it.
    EXPECT_EQ(dico->Find("Reflet"), rt);
    // The test gives its reference back while the dictionary still holds the texture, so the
    // pointer is valid here. Freeing the dictionary comes last.
    kept->ReleaseRef();
    XalFree(dico);
}

}  // namespace
