// The recorder of opened files: one entry per name with its first size, no dependency lists,
// and the list saved per mode under the user's data folder.
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/SuperVargantsRessourcePreCharger.h"

namespace {

// Opens files through TNewMultiDat and checks what the recorder noted of them without being told
// by the test. SaveList writes the list only while recording is on and then empties it, so the
// test tries it before and after SetRecording. The recorder is created after the directory manager
// and freed before it.
class PreChargerTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TNewStringList::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        Write("Data/b.txt", "12345");
        Write("Data/A.txt", "123");
        Write("Data/zzGen/a.Dependency.Q$D$L", "deps");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        FRecorder = XalNew<TSuperVargantsRessourcePreCharger>();
    }
    void TearDown() override {
        XalFree(FRecorder);
        XalFree(FDm);
        TearDownLoad();
    }
    void Write(const std::string& rel, const std::string& bytes) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        platform::ClearFolderCache();
    }
    // The opening alone matters to the recorder, so the opened file is freed at once.
    void Open(const std::string& name) { XalFree(TNewMultiDat::Global()->OpenFile(name)); }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TSuperVargantsRessourcePreCharger* FRecorder = nullptr;
};

TEST_F(PreChargerTest, EachOpenedFileIsRecordedOnceWithItsFirstSizeAndSavedSorted) {
    EXPECT_EQ(TSuperVargantsRessourcePreCharger::Global(), FRecorder);
    EXPECT_FALSE(FRecorder->IsRecording());
    // Files from the folders are noted even before recording is on.
    Open("Data\\b.txt");
    // Grows the file from 5 to 10 bytes between two openings; the "@ 5" in the saved list shows
    // that the first size is kept.
    Write("Data/b.txt", "1234567890");
    Open("data\\B.TXT");
    Open("Data\\zzGen\\a.Dependency.Q$D$L");
    Open("Data\\A.txt");
    // Four openings give two entries: the name in other case and the dependency list add none.
    EXPECT_EQ(FRecorder->RecordedCount(), 2);
    EXPECT_EQ(FRecorder->SaveList("Arene"), "");  // not recording: nothing saved
    // The mode name is taken over even when nothing is saved.
    EXPECT_EQ(FRecorder->ModeName(), "Arene");

    FRecorder->SetRecording(true);
    // A mode name with path parts is refused.
    EXPECT_EQ(FRecorder->SaveList("../Arene"), "");
    const std::string path = FRecorder->SaveList("Arene");
    EXPECT_EQ(path, platform::UserDataFolder() + "Mode Generation PreCharger/Arene.qdl");
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    const size_t a = text.find("Data\\A.txt @ 3"), b = text.find("Data\\b.txt @ 5");
    EXPECT_NE(a, std::string::npos) << text;
    EXPECT_NE(b, std::string::npos) << text;
    // A.txt was opened last but is listed first.
    EXPECT_LT(a, b);
    EXPECT_EQ(text.find("Dependency"), std::string::npos);
    EXPECT_EQ(FRecorder->RecordedCount(), 0);
}

}  // namespace
