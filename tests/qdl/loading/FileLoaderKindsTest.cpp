// Loader kinds over a temp data tree: marker files and their staleness, a missing source put
// to the user (default file, retry, abort), the alternate extension and sources in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/QDLTestThing.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderSentinelle.h"

namespace {

// Runs two small loader kinds against files on disk and checks what each load or staleness test
// decides. SetUp writes a sound and a default file under a temporary root, opens a directory
// manager there and makes sure a command-line object exists. LoadJob creates a job, loads a name
// into it and shows it to a callback before release, so the tests read the path, stamp and flags
// of a live job. Dialogs go to a scripted headless service, whose record of shown boxes tells
// whether the user was asked.
class TTestSentinelKind : public TXalFileLoaderSentinellePlus {
    XAL_CLASS(TTestSentinelKind, TXalFileLoaderSentinellePlus)
public:
    std::string GetVersionTag() const override { return "Snd 2"; }
};

// A kind with a default file and a second extension for its sources.
class TTestFallbackKind : public TXalFileLoader {
    XAL_CLASS(TTestFallbackKind, TXalFileLoader)
public:
    std::string GetVersionTag() const override { return "Fallback 1"; }
    std::string GetSourceExtension() const override { return "tga"; }
    std::string GetGeneratedExtension() const override { return "tgaGen"; }
    std::string GetDefaultFileName() const override { return Default; }
    bool HasAlternateExtension() const override { return Alternate; }
    std::string GetAlternateExtension() const override { return "bmp"; }
    // Not constant, so a test can point the kind at a file that does not exist and so have no
    // default.
    std::string Default = "Data\\Default\\vide.tga";
    bool Alternate = true;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TTestSentinelKind)
XAL_IMPLEMENT_CLASS(TTestFallbackKind)

namespace {

constexpr int64_t kOld = 1700000000;

class FileLoaderKindsTest : public QDLLoadFixture {
public:
    void SetUp() override {
        // The kinds load no data of their own: a plain data class stands for the fixture's, so
        // no loader class is registered without its base.
        SetUpLoad(TModelThing::StaticClass());
        // The trailing slash matters: Write and Read append relative paths directly to this root.
        FRoot = FTemp.Path + "/Kardun/";
        Write("Data/Sons/boom.wav", "RIFF", kOld);
        Write("Data/Default/vide.tga", "default", kOld);
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        // An existing command-line object is borrowed; otherwise one is made here, and the flag
        // lets TearDown free only that one.
        FOwnOptions = !XalLigneCommande();
        FOptions = FOwnOptions ? XalNew<TXalLigneCommande>() : XalLigneCommande();
        FOptions->Declare({"-NoWarningDialog"});
        FOptions->SetValue("-NoWarningDialog", "0");
    }
    void TearDown() override {
        // A borrowed command-line object outlives the test, so the option is put back before it is
        // let go.
        FOptions->SetValue("-NoWarningDialog", "0");
        if (FOwnOptions) XalFree(FOptions);
        XalFree(FDm);
        TearDownLoad();
    }
    // The time is set after the bytes, since writing would date the file now, and the folder cache
    // is cleared last so later lookups see the change. A failed ASSERT leaves only this helper,
    // not the calling test.
    void Write(const std::string& rel, const std::string& bytes, int64_t time = kOld) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(platform::ResolvePath(FRoot + rel), bytes);
        return bytes;
    }
    // A job of the kind for the name, loaded, then handed to `check` and released.
    void LoadJob(TXalFileLoader* kind, const std::string& name, const std::function<void(TNewXalFileLoader&)>& check,
                 bool inMemory = false) {
        TNewXalFileLoader* job = kind->CreateLoaderJob();
        try {
            kind->Load(name, job, inMemory);
            check(*job);
        } catch (...) {
            // A stopped load leaves by exception. The job is released here as on the normal path,
            // then the exception goes on to the test that expects it.
            kind->ReleaseJob(job);
            XalFree(job);
            throw;
        }
        kind->ReleaseJob(job);
        XalFree(job);
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TXalLigneCommande* FOptions = nullptr;
    bool FOwnOptions = false;
};

// The same tree is named in two ways: loader names use backslashes, while paths given to Write and
// Read are relative to FRoot with forward slashes.
constexpr const char* kWav = "Data\\Sons\\boom.wav";
constexpr const char* kMarker = "Data/Sons/ZZGEN/boom.Sentinelle";

TEST_F(FileLoaderKindsTest, TheMarkerHoldsTheStampAndDecidesWhetherItsProductsAreCurrent) {
    auto* kind = XalNew<TTestSentinelKind>();
    EXPECT_EQ(kind->GetSentinelName(kWav), "Data\\Sons\\ZZGEN\\boom.Sentinelle");
    EXPECT_EQ(kind->GetGeneratedFileName(kWav), kind->GetSentinelName(kWav));
    EXPECT_FALSE(kind->IsUpToDate(kWav));

    kind->WriteSentinel(kWav);
    const std::string marker = Read(kMarker);
    // The layout checked below: the date in bytes 0 to 3, the tag from byte 4, and zeros from byte
    // 32 to 47, so 32 + 16 = 48.
    ASSERT_EQ(marker.size(), 48u);
    int32_t date = 0;
    std::memcpy(&date, marker.data(), 4);
    EXPECT_EQ(date, TNewMultiDat::Global()->FileAge(kWav));
    // The comparison stops at the first zero byte, so it also shows that the tag is terminated
    // inside the marker.
    EXPECT_STREQ(marker.data() + 4, "Snd 2");
    EXPECT_EQ(marker.substr(32), std::string(16, '\0'));
    EXPECT_TRUE(kind->IsUpToDate(kWav));

    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
        bool Current;
    };
    const TCase cases[] = {
        {"source touched without change", [&] { Write("Data/Sons/boom.wav", "RIFF", kOld + 60); }, false},
        {"older tag, source older than the marker",
         [&] {
             // Only the tag changes: five characters at offset 4 turn "Snd 2" into "Snd 1", and
             // the stored date stays right. The marker's own time is set 1000 seconds after the
             // source's, so being newer must not save it.
             std::string m = Read(kMarker);
             std::memcpy(m.data() + 4, "Snd 1", 5);
             Write(kMarker, m, kOld + 1000);
         },
         false},
        {"marker cut short", [&] { Write(kMarker, Read(kMarker).substr(0, 20)); }, false},
        {"source gone, tag still right", [&] { platform::DeleteFileAt(FRoot + "Data/Sons/boom.wav"); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each pass restores the source and its marker first, so one case's damage cannot decide
        // the next.
        Write("Data/Sons/boom.wav", "RIFF", kOld);
        kind->WriteSentinel(kWav);
        ASSERT_TRUE(kind->IsUpToDate(kWav));
        c.Spoil();
        // Needed for the case that deletes the source directly; Write already clears the cache
        // itself.
        platform::ClearFolderCache();
        EXPECT_EQ(kind->IsUpToDate(kWav), c.Current);
    }
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(kind);
}

// Shows nothing, creates the missing source and answers Retry (Abort when asked again).
class TMendingDialogs : public platform::TDialogService {
public:
    std::function<void()> Mend;
    int Shown = 0;
    platform::TDialogAnswer Show(const platform::TDialogRequest&) override {
        ++Shown;
        // A second question means the mended source was not found; Abort then ends the load
        // instead of retrying forever.
        if (Shown > 1) return platform::TDialogAnswer::Abort;
        Mend();
        return platform::TDialogAnswer::Retry;
    }
};

TEST_F(FileLoaderKindsTest, AMissingSourceIsPutToTheUser) {
    using platform::TDialogAnswer;
    using platform::TDialogButtons;
    auto* kind = XalNew<TTestFallbackKind>();
    // With the alternate extension off, a missing source goes straight to the default file or the
    // dialog.
    kind->Alternate = false;
    const std::string name = "Data\\Textures\\mur.tga";
    struct TCase {
        const char* Name;
        bool DefaultExists;
        bool NoWarning;
        // The list does not own its elements: they live as long as the cases array they are
        // initialised in.
        std::initializer_list<TDialogAnswer> Answers;
        int Dialogs;  // -1: the program stops
        bool DefaultUsed;
    };
    const TCase cases[] = {
        {"default taken silently with -NoWarningDialog", true, true, {}, 0, true},
        {"default taken on Ignore", true, false, {TDialogAnswer::Ignore}, 1, true},
        {"abort stops the program", true, false, {TDialogAnswer::Abort}, -1, false},
        {"no default: asked even with -NoWarningDialog", false, true, {TDialogAnswer::Abort}, -1, false},
        {"no default: Ignore is not offered", false, false, {TDialogAnswer::Ignore}, -1, false},
        {"retry with nothing mended and nobody to mend it", false, false, {TDialogAnswer::Retry}, -1, false},
        {"retry twice, then ignore", true, false, {TDialogAnswer::Retry, TDialogAnswer::Retry, TDialogAnswer::Ignore}, 3,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        kind->Default = c.DefaultExists ? "Data\\Default\\vide.tga" : "Data\\Default\\absent.tga";
        FOptions->SetValue("-NoWarningDialog", c.NoWarning ? "1" : "0");
        // The service is shared by all passes; without clearing, shown[0] below could be a box
        // from an earlier case.
        FDialogs.Headless.ClearShown();
        FDialogs.Headless.Script(c.Answers);
        if (c.Dialogs < 0) {
            try {
                LoadJob(kind, name, [](TNewXalFileLoader&) { ADD_FAILURE() << "the load went on"; });
                // Reached only if LoadJob returns, which means the load did not stop the program.
                ADD_FAILURE() << "no stop";
            } catch (const EQuitGame& e) {
                EXPECT_EQ(e.ExitStatus(), 1);
                EXPECT_NE(std::string(e.what()).find("Textures\\mur.tga] n'existe pas."), std::string::npos);
            }
        } else {
            LoadJob(kind, name, [&](TNewXalFileLoader& job) {
                EXPECT_TRUE(job.NeedsRegeneration);
                EXPECT_EQ(bool(job.DefaultUsed), c.DefaultUsed);
                // Taking the default changes the job's source path, so the stamp below must carry
                // the default file's age, not that of the missing source.
                EXPECT_EQ(job.SourcePath, c.DefaultUsed ? kind->Default : name);
                EXPECT_EQ(LoaderStampDate(job.Stamp), TNewMultiDat::Global()->FileAge(job.SourcePath));
            });
        }
        const auto& shown = FDialogs.Headless.Shown();
        if (c.Dialogs >= 0) {
            EXPECT_EQ(int(shown.size()), c.Dialogs);
        }
        // The silent case shows no box, so there is no first element to look at.
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].Icon, platform::TDialogIcon::Error);
            EXPECT_EQ(shown[0].Buttons, c.DefaultExists ? TDialogButtons::AbortRetryIgnore : TDialogButtons::AbortRetry);
            EXPECT_EQ(shown[0].Text.find("Fichier par defaut : [Data\\Default\\vide.tga]") != std::string::npos,
                      c.DefaultExists);
        }
        // An answer left over would mean fewer questions were asked than the case scripts.
        EXPECT_EQ(FDialogs.Headless.ScriptLeft(), 0u);
    }

    // A retry after the file appeared loads the source itself.
    TMendingDialogs mending;
    mending.Mend = [&] { Write("Data/Textures/mur.tga", "mended"); };
    platform::SetDialogService(&mending);
    // The last case left an existing default and warnings on, so DefaultUsed being false shows
    // that Retry looked for the source again.
    LoadJob(kind, name, [&](TNewXalFileLoader& job) {
        EXPECT_FALSE(job.DefaultUsed);
        EXPECT_EQ(job.SourcePath, name);
        EXPECT_NE(job.FileSource, nullptr);
    });
    // The service is a local object, so the headless one must be back in place before it is
    // destroyed.
    platform::SetDialogService(&FDialogs.Headless);
    EXPECT_EQ(mending.Shown, 1);
    XalFree(kind);
}

TEST_F(FileLoaderKindsTest, TheAlternateExtensionStandsInForAMissingSourceWithoutAsking) {
    auto* kind = XalNew<TTestFallbackKind>();
    // Only the bmp is written, and the default file exists too: the alternate extension must win
    // over the default.
    Write("Data/Textures/sol.bmp", "bmp");
    LoadJob(kind, "Data\\Textures\\sol.tga", [](TNewXalFileLoader& job) {
        EXPECT_EQ(job.SourcePath, "Data\\Textures\\sol.bmp");
        EXPECT_FALSE(job.DefaultUsed);
        EXPECT_EQ(LoaderStampDate(job.Stamp), TNewMultiDat::Global()->FileAge("Data\\Textures\\sol.bmp"));
    });
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(kind);
}

TEST_F(FileLoaderKindsTest, AGeneratedFileOfASourceInMemoryIsComparedByTagOnlyWhileSourcesAreRequired) {
    auto* kind = XalNew<TTestFallbackKind>();
    const std::string name = "Data\\Memoire\\pic.tga";  // no such file: the caller holds it
    auto writeGenerated = [&](const char* tag) {
        // The date 12345 is arbitrary, as there is no source file to compare it with; only the tag
        // varies between cases.
        TXalMemoryStream* image =
            TXalFileLoader_Utils::Global()->BuildGeneratedStream(MakeLoaderStamp(12345, tag), nullptr, 0, 3, "abc", 48);
        Write("Data/Memoire/zzGen/pic.tgaGen",
              std::string(reinterpret_cast<const char*>(image->Memory()), size_t(image->GetSize())));
        // The stream belongs to the caller; its bytes were copied into the string before this.
        XalFree(image);
    };
    TQDLDatabase_FileRequired* required = TQDLDatabase_FileRequired::Global();
    struct TCase {
        const char* Tag;
        bool Required;
        bool Stale;
    };
    // The old tag appears twice: it makes the file stale while sources are required, and is
    // accepted when they are not.
    for (const TCase& c : {TCase{"Fallback 1", true, false}, TCase{"Fallback 0", true, true},
                           TCase{"Fallback 0", false, false}}) {
        SCOPED_TRACE(std::string(c.Tag) + (c.Required ? " required" : " not required"));
        writeGenerated(c.Tag);
        required->SetRequired(c.Required);
        LoadJob(
            kind, name, [&](TNewXalFileLoader& job) { EXPECT_EQ(bool(job.NeedsRegeneration), c.Stale); }, true);
    }
    // This setting is global, so it is turned back on for the tests that follow.
    required->SetRequired(true);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    XalFree(kind);
}

TEST(FileLoaderNames, SoundFilesBesideTheirSource) {
    // The info name keeps ".wav" and adds to it, while the ogg name drops the extension and
    // carries the level in both folder and file: level 2 gives "zzGen_2" and "boomLod2".
    EXPECT_EQ(WavInfoFileName("Data\\Sons\\boom.wav"), "Data\\Sons\\ZZGEN\\boom.wav.info.qdl");
    EXPECT_EQ(OggLodFileName("Data\\Sons\\boom.wav", 2), "Data\\Sons\\zzGen_2\\boomLod2.ogg");
}

}  // namespace
