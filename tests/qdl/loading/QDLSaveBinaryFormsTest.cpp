// The loading side's binary forms in the text writer: a save as a generated binary beside the
// named file that the binary reader takes back, and a save into the pack being made.
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/QDLSaveBinaryForms.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/packs/DataBigFile.h"

namespace {

// Saves one object through TQDLDatabase_Save with the binary forms attached and checks where the
// result lands. With text files switched off, the save goes to a zzGen folder beside the named
// path and is read back into a second object; between BeginPacking and EndPacking it goes into the
// pack. SetUp loads the object B that both tests save.
class TFormsThing : public TSuperXalObject {
    XAL_CLASS(TFormsThing, TSuperXalObject)
public:
    std::string FText;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFormsThing)
void TFormsThing::BindProperties(TPropertyBinder<TFormsThing>& b) { b.prop("Text", &TFormsThing::FText); }

namespace {

class QDLSaveBinaryFormsTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TFormsThing::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data/Units");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        FSaver = XalNew<TQDLDatabase_Save>();
        // The saver is given the address of a fixture member, so it must be freed before the
        // fixture goes; TearDown does that.
        FSaver->SetBinaryForms(&FForms);
        ASSERT_TRUE(Load("object B : TFormsThing Text = 'b' end")) << FMessage;
        // Registered in the database under B, so the fixture keeps only a plain pointer for the
        // tests to save.
        FB = FDb->FindObject("B");
    }
    void TearDown() override {
        XalFree(FSaver);
        XalFree(FDm);
        TearDownLoad();
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TQDLDatabase_Save* FSaver = nullptr;
    TQDLSaveBinaryForms FForms;
    TSuperXalObject* FB = nullptr;
};

TEST_F(QDLSaveBinaryFormsTest, ASaveWithoutTextFilesWritesABinaryTheReaderTakesBack) {
    FForms.SetTextFilesRequired(false);
    ASSERT_TRUE(FSaver->SaveObject(FRoot + "Data/Units/saved.qdl", FB));
    EXPECT_FALSE(platform::FileExists(FRoot + "Data/Units/saved.qdl"));
    std::string image;
    // The folder zzGen is inserted and Bin is added to the name: Units/saved.qdl gives
    // Units/zzGen/saved.qdlBin.
    ASSERT_TRUE(platform::ReadWholeFile(platform::ResolvePath(FRoot + "Data/Units/zzGen/saved.qdlBin"), image));
    TGeneratedHeader h;
    ASSERT_TRUE(ReadGeneratedHeader(image.data(), image.size(), h));
    EXPECT_EQ(h.VersionTag, "35 QMR");
    EXPECT_EQ(h.SourceDate, -1);  // no text beside it
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
    ASSERT_NE(plain, nullptr);
    auto* instance = XalNew<TQDLLoadInstance>();
    // Read under the namespace Copy, because the name B is still taken by the original; the new
    // object is therefore found as Copy/B.
    const TQDLBinReadResult r = ReadQDLBinIntoInstance(plain->Memory(), size_t(plain->GetSize()), instance, "Copy");
    XalFree(plain);
    EXPECT_FALSE(r.Stale) << r.Reason;
    auto* copy = dynamic_cast<TFormsThing*>(FDb->FindObject("Copy/B"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, FB);
    EXPECT_EQ(copy->FText, "b");
    ReleaseLoadedText(instance);
    XalFree(instance);
}

TEST_F(QDLSaveBinaryFormsTest, WhileAPackIsMadeASaveGoesIntoItUnderItsGeneratedName) {
    const std::string packFile = FTemp.Path + "/Saves.dat";
    TDataBigFile* pack = TDataBigFile::CreateNew(packFile);
    TQDLDatabase_DataPackerEnabler* packer = TQDLDatabase_DataPackerEnabler::Global();
    packer->BeginPacking(pack, FRoot);
    EXPECT_TRUE(FForms.IsPacking());
    const bool saved = FSaver->SaveObject(FRoot + "Data\\Units\\p.qdl", FB);
    packer->EndPacking();
    // The pack is closed before its file is opened again below, and before the checks.
    XalFree(pack);
    EXPECT_TRUE(saved);
    EXPECT_FALSE(platform::FileExists(FRoot + "Data/Units/p.qdl"));
    TDataBigFile* back = TDataBigFile::CreateOnFile(packFile);
    // The entry name is relative to the root given to BeginPacking and carries the generated form
    // of the file name.
    EXPECT_TRUE(back->HasEntry("Data\\Units\\zzGen\\p.qdlBin"));
    XalFree(back);
    // Once packing has ended, a direct write to the pack is an error and is not silently dropped.
    EXPECT_THROW(FForms.WritePackedFile(FRoot + "Data\\Units\\p.qdl", "x"), EXalError);
}

}  // namespace
