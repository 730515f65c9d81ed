#pragma once
// A data root of the test's own in a temporary folder, holding the demo data's files a test
// copies into it, with the directory manager over it: the map-script tests load the duel map's
// scripts from there as the game loads them from its data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LaunchFixture.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "tests/platform/TempFolder.h"

class MapScriptTree : public LaunchFixture {
protected:
    // The fixture's layers, the quiet dialogs and the empty root with its directory manager.
    void SetUp() override {
        LaunchFixture::SetUp();
        Dialogs.Headless.SetQuiet(true);
        Root = Temp.Path + "/Kardun/";
        platform::CreateFolders(Root + "Data");
        Dm = TDirectoryManager::CreateOnRoot(Root);
    }
    // What the scripts made and loaded goes before the root and the fixture's layers.
    void TearDown() override {
        KillMapUnits();
        Collect();
        XalFree(Dm);
        XalFree(TQDLDatabase_Load::Global());
        LaunchFixture::TearDown();
    }
    void Write(const std::string& rel, const std::string& bytes) {
        const std::string p = Root + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        platform::ClearFolderCache();
    }
    // A file of the demo data, at the same place under this root.
    void CopyDemo(const std::string& rel) {
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        Write(rel, bytes);
    }

    TTempFolder Temp;
    std::string Root;
    TDirectoryManager* Dm = nullptr;
};
