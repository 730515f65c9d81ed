/*
 * Gives each test a temporary data root with its own database and directory manager, and takes
 * them down in reverse order of creation. Tests put files under the root with Write and turn data
 * text into objects with Load, which they free themselves.
 */
#pragma once
// A data root of its own with its directory manager and database, quiet dialogs, and the
// world's classes registered; helpers to write height-field files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "tests/platform/TempFolder.h"
#include "world/WorldClasses.h"

// The bytes of a height-field file: int32 width, int32 height, then [x][0 .. height − 1] per x.
inline std::string HighFieldBytes(int32_t width, int32_t height, const std::vector<float>& byXThenY) {
    // The sizes are not compared with the number of values, so a test can also make a truncated
    // file. A 2 × 3 field with six values takes 8 + 24 = 32 bytes.
    std::string out(8, '\0');
    std::memcpy(&out[0], &width, 4);
    std::memcpy(&out[4], &height, 4);
    for (float f : byXThenY) out.append(reinterpret_cast<const char*>(&f), 4);
    return out;
}

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterWorldClasses();
            registered = true;
        }
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        // FParser stays null when a global parser already exists, so TearDown frees only one made
        // here.
        if (!TQDLParser::Global()) FParser = XalNew<TQDLParser>();
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        XalFree(FDm);
        XalFree(TQDLDatabase_Load::Global());
        XalFreeAndNil(FParser);
        XalFreeAndNil(FDb);
    }
    void Write(const std::string& rel, const std::string& bytes) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        // Lets lookups see the new file even if its folder was listed earlier.
        platform::ClearFolderCache();
    }
    TSuperXalObject* Load(const std::string& text) { return TQDLDatabase_Load::Global()->LoadObjectFromString(text); }

    platform::TScopedDialogs FDialogs;
    TTempFolder FTemp;
    std::string FRoot;
    TQDLDatabase* FDb = nullptr;
    TQDLParser* FParser = nullptr;
    TDirectoryManager* FDm = nullptr;
};
