// A data tree packed and read back as the only file source: the same objects as from the
// folders, the pack's loader listing, its streamed views, byte-equal packs of the same
// files, missing and damaged packs, and the data-pack switch writing into a real pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/files/VirtualFileStream.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/packs/DataTreePacker.h"

namespace {

class TPackThing : public TSuperXalObject {
    XAL_CLASS(TPackThing, TSuperXalObject)
public:
    std::string FText;
    TPackThing* FOther = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPackThing)
void TPackThing::BindProperties(TPropertyBinder<TPackThing>& b) {
    b.prop("Text", &TPackThing::FText);
    b.prop("Other", &TPackThing::FOther);
}

namespace {

std::string ReadFile(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

void WriteTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [rel, bytes] : files) {
        const std::string p = root + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes)) << p;
    }
    platform::ClearFolderCache();
}

std::vector<std::string> UpperLines(TNewStringList* list) {
    std::vector<std::string> v;
    for (int i = 0; i < list->GetCount(); ++i) v.push_back(XalUpperAZ(list->GetString(i)));
    std::sort(v.begin(), v.end());
    return v;
}

const std::vector<std::pair<std::string, std::string>> kTree = {
    {"Data/Units/a.qdl", "object A : TPackThing Text = 'a' Other = B end\n"},
    {"Data/Units/Deep/B.QDL", "object B : TPackThing Text = 'b' Other = A end\n"},
    {"Data/Units/notes.txt", "notes"},
    {"Data/Units/zzGen/Stale.qdl", "object Stale : TPackThing Text = 'stale' end\n"},
    {"Data/Units/CVS/Entries.qdl", "object Cvs : TPackThing Text = 'cvs' end\n"},
    {"DataLight/ModeDemo/demo.demo", ""},
};

class DataPackSourceTest : public QDLLoadFixture {
protected:
    void SetUp() override {
        SetUpLoad(TPackThing::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        WriteTree(FRoot, kTree);
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        CreateDataPackSingletons();
    }
    void TearDown() override {
        ReleaseObjects();
        XalFree(FDm);
        TDirectoryManager::SetDataPackOpener(nullptr);
        TNewMultiDat::SetPackLoaderListHook(nullptr);
        TearDownLoad();
    }
    void ReleaseObjects() {
        TNewList* all = FDb->ListAllObjects();
        std::set<TSuperXalObject*> objects;
        for (int i = 0; i < all->GetCount(); ++i) objects.insert(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : objects) XalFree(o);
    }
    // The objects the data-language files of the tree make, as "text->other's text".
    std::vector<std::string> LoadAll() {
        TObjectVector result;
        TQDLDatabase_Load::Global()->LoadFilesCollect("Data\\*.qdl", true, &result, {});
        std::vector<std::string> out;
        for (TSuperXalObject* o : result) {
            auto* t = dynamic_cast<TPackThing*>(o);
            if (t) out.push_back(t->FText + "->" + (t->FOther ? t->FOther->FText : "nil"));
        }
        std::sort(out.begin(), out.end());
        ReleaseObjects();
        return out;
    }
    std::string ReadData(const std::string& name) {
        TXalMemoryStream* s = FDm->OpenFile(name);
        std::string out(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
        XalFree(s);
        return out;
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
};

TEST_F(DataPackSourceTest, ATreeReadThroughItsPackGivesWhatTheFoldersGive) {
    const std::vector<std::string> fromFolders = LoadAll();
    ASSERT_EQ(fromFolders, (std::vector<std::string>{"a->b", "b->a"}));
    TNewStringList* diskList = FDm->ListFiles("Data\\*.*", true);
    const std::vector<std::string> diskNames = UpperLines(diskList);
    XalFree(diskList);
    EXPECT_FALSE(FDm->IsDemoMode());

    // Generated and CVS folders stay out of the pack; the folders go before it is read.
    const std::string packFile = FTemp.Path + "/Data01.dat";
    EXPECT_EQ(PackDataTree(FRoot, packFile), 4);
    std::filesystem::remove_all(FRoot);
    platform::ClearFolderCache();
    FDm->UseDataPackAt(packFile);

    TNewMultiDat* list = TNewMultiDat::Global();
    EXPECT_TRUE(list->IsDataPackMode());
    ASSERT_EQ(list->GetSourceCount(), 2);  // the pack, then the cache of what is generated from it
    EXPECT_TRUE(list->GetSource(0)->IsDataPack());
    EXPECT_TRUE(FDm->IsDemoMode());
    EXPECT_TRUE(list->IsInDataPack("data/units/NOTES.TXT"));
    EXPECT_EQ(ReadData("\\Data\\Units\\notes.txt"), "notes");
    EXPECT_EQ(list->FileSize("Data\\Units\\notes.txt"), 5);
    // Folder names are literal: a star or a question mark from outside is no mask.
    for (const char* folder : {"Data\\Units\\Deep", "\\data\\UNITS\\", "DataLight"})
        EXPECT_TRUE(FDm->DirectoryExists(folder)) << folder;
    for (const char* folder : {"Data\\Units\\zzGen", "*", "Data\\*", "Data\\Units\\D*", "Data\\Unit?", "Data\\Units\\Dee",
                               "Data\\Units\\notes.txt"})
        EXPECT_FALSE(FDm->DirectoryExists(folder)) << folder;
    EXPECT_EQ(LoadAll(), fromFolders);
    TNewStringList* packList = FDm->ListFiles("Data\\*.*", true);
    std::vector<std::string> expected;
    for (const std::string& n : diskNames)
        if (n.find("\\ZZGEN\\") == std::string::npos && n.find("\\CVS\\") == std::string::npos) expected.push_back(n);
    EXPECT_EQ(UpperLines(packList), expected);
    XalFree(packList);
    // A name the pack lacks is reported as the disk reports a missing file.
    EXPECT_THROW(FDm->OpenFile("Data\\Units\\missing.qdl"), EDataFileNotFound);
}

TEST_F(DataPackSourceTest, TheLoaderListsEachGeneratedBinaryAsItsTextFile) {
    const std::string packFile = FTemp.Path + "/Gen.dat";
    {
        TDataBigFile* pack = TDataBigFile::CreateNew(packFile);
        for (const char* name : {"Data\\Units\\ZZGEN\\Orc.QDLBin", "Data\\Units\\Elf.qdl", "Data\\Units\\zzGen\\Elf.qdlBin",
                                 "Data\\Units\\ZZGEN\\ZZGEN\\Troll.aQDLBin", "Data\\Units\\CVS\\Cvs.qdl",
                                 "Data\\Units\\Deep\\zzGen\\Imp.qdlBin", "Data\\Units\\ZZGEN\\Notes.txt"}) {
            TMemoryStream s;
            s.WriteBuffer("x", 1);
            pack->AddEntry(name, s, 0, 0, enumTypeCryptage::etcSimpleCryptage, false);
        }
        pack->Flush();
        XalFree(pack);
    }
    FDm->UseDataPackAt(packFile);
    EXPECT_FALSE(FDm->IsDemoMode());
    const struct {
        bool Recursive;
        std::vector<std::string> Names;
    } cases[] = {
        {false, {"DATA\\UNITS\\ELF.QDL", "DATA\\UNITS\\ORC.QDL"}},
        {true, {"DATA\\UNITS\\DEEP\\IMP.QDL", "DATA\\UNITS\\ELF.QDL", "DATA\\UNITS\\ORC.QDL"}},
    };
    for (const auto& c : cases) {
        TNewStringList* found = XalNew<TNewStringList>();
        FDm->FindFilesForLoader(found, "Data\\Units\\*.qdl", c.Recursive);
        EXPECT_EQ(UpperLines(found), c.Names) << (c.Recursive ? "recursive" : "one folder");
        XalFree(found);
    }
    TNewStringList* named = XalNew<TNewStringList>();
    TNewMultiDat::Global()->FindFiles(named, "Data\\Units", "Orc.QDL");
    EXPECT_EQ(UpperLines(named), (std::vector<std::string>{"DATA\\UNITS\\ORC.QDL"}));
    XalFree(named);
}

// A pack start writes what it generates in its folder of the user's cache, never in the tree
// beside the program, and the folders of the packs it replaced go; other folders stay.
TEST_F(DataPackSourceTest, APackStartWritesInItsCacheAndRemovesTheCachesOfOlderPacks) {
    namespace fs = std::filesystem;
    const std::string packFile = FTemp.Path + "/Data01.dat";
    PackDataTree(FRoot, packFile);
    const std::string cache = platform::UserCacheFolder();
    const fs::file_time_type packTime = fs::last_write_time(packFile);
    struct Folder {
        const char* Name;
        int SecondsFromPack;
        bool Stays;
    };
    const Folder folders[] = {{"Pack-0badc0de", -60, false}, {"Pack", -60, false}, {"Pack-newer", 60, true},
                              {"Tree-0badc0de", -60, true}, {"Packages", -60, true}};
    for (const Folder& f : folders) {
        fs::create_directories(cache + f.Name + "/Data/zzGen");
        fs::last_write_time(cache + f.Name, packTime + std::chrono::seconds(f.SecondsFromPack));
    }
    // A link to a folder outside is neither followed nor removed.
    fs::create_directories(FTemp.Path + "/outside");
    fs::create_directory_symlink(FTemp.Path + "/outside", cache + "Pack-link");

    FDm->UseDataPackAt(packFile);
    for (const Folder& f : folders) EXPECT_EQ(fs::exists(cache + f.Name), f.Stays) << f.Name;
    EXPECT_TRUE(fs::is_symlink(cache + "Pack-link"));
    EXPECT_TRUE(fs::exists(FTemp.Path + "/outside"));
    const std::string root = LoaderTreeWriteRoot();
    EXPECT_EQ(root.rfind(cache + "Pack", 0), 0u) << root;
    EXPECT_EQ(root, FDm->GeneratedRootFor(nullptr));
    for (const Folder& f : folders) fs::remove_all(cache + f.Name);
    fs::remove(cache + "Pack-link");
}

TEST_F(DataPackSourceTest, AStreamedViewReadsOnlyItsEntry) {
    const std::string packFile = FTemp.Path + "/Data01.dat";
    PackDataTree(FRoot, packFile);
    FDm->UseDataPackAt(packFile);
    TVirtualFileStream* v = TNewMultiDat::Global()->OpenVirtualStream("DATA\\UNITS\\NOTES.TXT");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetSize(), 5);
    char buffer[64] = {};
    EXPECT_EQ(v->Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "note");
    EXPECT_EQ(v->GetPosition(), 4);
    EXPECT_EQ(v->Read(buffer, sizeof buffer), 1u);  // the rest of the entry, nothing after it
    EXPECT_EQ(v->Seek(-2, TSeekOrigin::End), 3);
    EXPECT_EQ(v->Seek(-10, TSeekOrigin::Current), 3);
    XalFree(v);
}

TEST_F(DataPackSourceTest, AMissingOrDamagedPackLeavesTheFolders) {
    const std::string missing = FTemp.Path + "/nowhere/Data01.dat";
    try {
        FDm->UseDataPackAt(missing);
        ADD_FAILURE() << "a missing pack was accepted";
    } catch (const EDataFileNotFound& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    const std::string damaged = FTemp.Path + "/Damaged.dat";
    ASSERT_TRUE(platform::WriteWholeFile(damaged, std::string(200, '\x5A')));
    EXPECT_THROW(FDm->UseDataPackAt(damaged), EDataPackError);
    EXPECT_FALSE(TNewMultiDat::Global()->IsDataPackMode());
    EXPECT_EQ(ReadData("Data\\Units\\notes.txt"), "notes");
}

TEST(DataTreePacker, PacksOfTheSameFilesAreEqualByteForByte) {
    TTempFolder temp;
    // The same files written in opposite orders, and a pack lying inside the first tree.
    const std::string first = temp.Path + "/one/", second = temp.Path + "/two/";
    WriteTree(first, kTree);
    std::vector<std::pair<std::string, std::string>> reversed(kTree.rbegin(), kTree.rend());
    WriteTree(second, reversed);
    const std::string inside = first + "Data01.dat", outside = temp.Path + "/Two.dat";
    EXPECT_EQ(PackDataTree(first, inside, {false}), 4);
    EXPECT_EQ(PackDataTree(first, inside, {false}), 4);  // the old pack is not packed into the new
    EXPECT_EQ(PackDataTree(second, outside, {false}), 4);
    EXPECT_EQ(ReadFile(inside), ReadFile(outside));
    // Entries and the table in the order of the upper-cased names.
    TDataBigFile* pack = TDataBigFile::CreateOnFile(outside);
    TDataFatComponent* table = pack->GetFatComponent();
    std::vector<std::string> names;
    for (int i = 0; i < table->Count(); ++i) names.push_back(table->Record(i)->FileName);
    EXPECT_EQ(names, (std::vector<std::string>{"DATALIGHT\\MODEDEMO\\DEMO.DEMO", "DATA\\UNITS\\A.QDL",
                                               "DATA\\UNITS\\DEEP\\B.QDL", "DATA\\UNITS\\NOTES.TXT"}));
    // The empty entry shares its position with the next one.
    for (int i = 1; i < table->Count(); ++i) EXPECT_LE(table->Record(i - 1)->Position, table->Record(i)->Position);
    XalFree(pack);
    EXPECT_THROW(PackDataTree(temp.Path + "/none/", temp.Path + "/None.dat"), EStreamError);
}

TEST(DataPackerEnablerOnAPack, GeneratedFilesGoIntoThePackUnderTheirNamesBelowTheBase) {
    TTempFolder temp;
    const std::string packFile = temp.Path + "/Gen.dat";
    TDataBigFile* pack = TDataBigFile::CreateNew(packFile);
    // The process's one enabler: a second would take its place and orphan it.
    auto* packer = TQDLDatabase_DataPackerEnabler::Global();
    packer->BeginPacking(pack, "/base/Kardun/");
    TMemoryStream content;
    content.WriteBuffer("binary", 6);
    packer->WritePackedFile("/base/Kardun/Data\\Units\\zzGen\\Orc.qdlBin", content);
    EXPECT_TRUE(packer->PackHoldsFile("Data\\Units\\Orc.qdl"));
    std::unique_ptr<TStream> back = packer->ReadPackedFile("data\\units\\zzgen\\orc.qdlbin");
    ASSERT_NE(back, nullptr);
    std::string bytes(size_t(back->GetSize()), '\0');
    back->ReadBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, "binary");
    EXPECT_EQ(packer->ReadPackedFile("Data\\Units\\zzGen\\Elf.qdlBin"), nullptr);
    packer->EndPacking();
    EXPECT_EQ(packer->ReadPackedFile("Data\\Units\\zzGen\\Orc.qdlBin"), nullptr);
    XalFree(packer);
    XalFree(pack);
    // Written through at once: the pack on disk holds the entry.
    TDataBigFile* reopened = TDataBigFile::CreateOnFile(packFile);
    EXPECT_TRUE(reopened->HasEntry("Data\\Units\\zzGen\\Orc.qdlBin"));
    XalFree(reopened);
}

}  // namespace

// Whatever the programs generated below the tree stays out of the pack, in every spelling of a
// generated folder, and data names with any character survive; with a list, only the listed
// files go in.
TEST(DataTreePacker, GeneratedFoldersOfEverySpellingStayOutAndOddNamesSurvive) {
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/";
    const std::vector<std::pair<std::string, std::string>> tree = {
        {"Data/Units/a.qdl", "object A : TPackThing Text = 'a' end\n"},
        {"Data/Units/Odd;6;7--8$\xc2\xa3 \xc2\xa7.txt", "odd"},
        {"Data/Units/zzGen/Stale.qdlBin", "x"},
        {"Data/Units/ZZGEN/Stale.qdlBin", "x"},
        {"Data/XFiles3/Demo/ZZGen_0/AreneLOD0\xc2\xa7MapAreneCLIPPER;6;7--8;8$\xc2\xa3.Kvo2", "x"},
        {"Data/XFiles3/Demo/zzGen_1/Arbre.Kvo2", "x"},
        {"Data/XFiles3/Demo/zzGenInter/Arbre.ASE.qdlBin", "x"},
        {"Data/Textures/zZgEn/Palette.bmp2", "x"},
        {"Data/Textures/Sol.tga", "tga"},
    };
    WriteTree(root, tree);
    auto listing = [](const std::string& packFile) {
        TDataBigFile* pack = TDataBigFile::CreateOnFile(packFile);
        std::vector<std::string> names;
        for (int i = 0; i < pack->GetFatComponent()->Count(); ++i)
            names.push_back(pack->GetFatComponent()->Record(i)->FileName);
        XalFree(pack);
        return names;
    };
    std::vector<std::string> inputs;
    TDataTreePackOptions walk;
    walk.KeepDates = false;
    walk.Inputs = &inputs;
    EXPECT_EQ(PackDataTree(root, temp.Path + "/Walk.dat", walk), 3);
    EXPECT_EQ(listing(temp.Path + "/Walk.dat"),
              (std::vector<std::string>{"DATA\\TEXTURES\\SOL.TGA", "DATA\\UNITS\\A.QDL",
                                        "DATA\\UNITS\\ODD;6;7--8$\xc2\xa3 \xc2\xa7.TXT"}));
    EXPECT_EQ(inputs.size(), 3u);

    // The tracked files: a generated one listed by mistake, a missing one and a climb out are
    // left out, and what is not listed is not read.
    const std::vector<std::string> files = {"Data/Units/Odd;6;7--8$\xc2\xa3 \xc2\xa7.txt", "Data\\Units\\a.qdl",
                                            "Data/Units/zzGenInter/Arbre.ASE.qdlBin", "Data/Units/Gone.qdl",
                                            "../Kardun/Data/Textures/Sol.tga"};
    TDataTreePackOptions listed;
    listed.KeepDates = false;
    listed.Files = &files;
    EXPECT_EQ(PackDataTree(root, temp.Path + "/Listed.dat", listed), 2);
    EXPECT_EQ(listing(temp.Path + "/Listed.dat"),
              (std::vector<std::string>{"DATA\\UNITS\\A.QDL", "DATA\\UNITS\\ODD;6;7--8$\xc2\xa3 \xc2\xa7.TXT"}));
}

// The forms a converter generated apart from the tree go in under their names, generated
// folders included; a name in both places, or a folder that is not there, is refused.
TEST(DataTreePacker, AFolderOfGeneratedFormsGoesInBesideTheTree) {
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/", generated = temp.Path + "/Generated/";
    WriteTree(root, {{"Data/XFiles3/Demo/Arbre.ASE", "ase"}, {"Data/XFiles3/Demo/zzGen_0/Old.Kvo2", "old"}});
    WriteTree(generated, {{"Data/XFiles3/Demo/zzGen_0/ArbreLOD0.Kvo2", "mesh"}});
    TDataTreePackOptions options;
    options.KeepDates = false;
    options.GeneratedRoot = generated;
    const std::string packFile = temp.Path + "/Gen.dat";
    EXPECT_EQ(PackDataTree(root, packFile, options), 2);
    TDataBigFile* pack = TDataBigFile::CreateOnFile(packFile);
    EXPECT_TRUE(pack->HasEntry("Data\\XFiles3\\Demo\\zzGen_0\\ArbreLOD0.Kvo2"));
    EXPECT_TRUE(pack->HasEntry("Data\\XFiles3\\Demo\\Arbre.ASE"));
    EXPECT_FALSE(pack->HasEntry("Data\\XFiles3\\Demo\\zzGen_0\\Old.Kvo2"));
    XalFree(pack);

    WriteTree(generated, {{"Data/XFiles3/Demo/arbre.ase", "shadow"}});
    EXPECT_THROW(PackDataTree(root, packFile, options), EDataPackError);
    options.GeneratedRoot = temp.Path + "/None/";
    EXPECT_THROW(PackDataTree(root, packFile, options), EStreamError);
}

// A text the parser refuses stops the packing with its name; the pack there stays as it was.
TEST(DataTreePacker, ATextThatDoesNotParseIsRefused) {
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/", packFile = temp.Path + "/Data01.dat";
    WriteTree(root, {{"Data/Units/Good.qdl", "object Good : TFileInfo end\n"}});
    TDataTreePackOptions options;
    options.KeepDates = false;
    options.Binaries = true;
    ASSERT_EQ(PackDataTree(root, packFile, options), 1);
    const std::string before = ReadFile(packFile);
    WriteTree(root, {{"Data/Units/Broken.qdl", "object Broken : TFileInfo = = end (\n"}});
    try {
        PackDataTree(root, packFile, options);
        ADD_FAILURE() << "packed a text that does not parse";
    } catch (const EXalError& e) {
        EXPECT_NE(std::string(e.what()).find("Broken.qdl"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(packFile), before);
}
