/*
 * Lays out a small tree of data files in a fresh temp folder and puts a directory manager over it.
 * The files are written before the manager is created, and tests may add more later. Reads go
 * through the manager, so they exercise its name look-up as well as the contents.
 */
#include "DataTreeFixture.h"

#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"

void DataTreeFixture::SetUp() {
    FRoot = FTemp.Path + "/Kardun/";
    Write("Data/zzGen/Alpha.qdl", "alpha");
    Write("Data/Units/Beta.QDL", "beta");
    Write("Data/Units/Deep/Gamma.qdl", "gamma");
    Write("Data/Units/notes.txt", "notes");
    Write("Data/CVS/Entries.qdl", "cvs");
    Write("Data/Units/BAK/Old.qdl", "bak");
    Write("Data/Units/bak3/Older.qdl", "bak3");
    Write("Data/Units/ZZGEN/Gen.qdl", "generated");
    Write("DataLight/GlobalParam/Param.qdl", "param");
    // Outside the root: no data name may reach it.
    Write("../secret.txt", "secret");
    FDm = TDirectoryManager::CreateOnRoot(FRoot);
}

void DataTreeFixture::TearDown() { XalFree(FDm); }

void DataTreeFixture::Write(const std::string& rel, const std::string& bytes) {
    const std::string p = FRoot + rel;
    platform::CreateFolders(p.substr(0, p.rfind('/')));
    // A fatal assertion leaves only this function; SetUp would still go on to the next file.
    ASSERT_TRUE(platform::WriteWholeFile(p, bytes)) << p;
    // Tests also write after look-ups have been made, and a remembered folder listing would hide
    // the new file.
    platform::ClearFolderCache();
}

std::string DataTreeFixture::Read(const std::string& name) {
    TXalMemoryStream* s = FDm->OpenFile(name);
    std::string out(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    XalFree(s);
    return out;
}
