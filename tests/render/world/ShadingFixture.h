/*
 * Gives each test a temporary game tree and the global services the tested code looks up, built in
 * SetUp and released in TearDown. The helpers write pictures and raw bytes below FRoot with a
 * chosen modification time and read the results back. Debug text runs through a sink into FDebug,
 * where Count looks for it. A derived fixture calls this SetUp before its own work and this
 * TearDown after it, since its objects rely on these services.
 */
#pragma once
// A data root of its own with its directory manager, quiet dialogs, the debug messages kept,
// a graphic configuration and a command line with "-NoShadowGen" declared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/services/XalLigneCommande.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/images/Targa.h"
#include "render/world/RenderWorldClasses.h"
#include "tests/platform/TempFolder.h"
#include "world/WorldClasses.h"
#include "world/grid/XalArraySingle.h"

class ShadingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // gtest builds a new fixture for every test, so a static flag keeps class registration to
        // one run per process.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterWorldClasses();
            RegisterRenderWorldClasses();
            registered = true;
        }
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        // FParser stays null when a global parser already exists, so TearDown frees only a parser
        // made here.
        if (!TQDLParser::Global()) FParser = XalNew<TQDLParser>();
        FConfig = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(FConfig);
        FCmd = XalNew<TXalLigneCommande>();
        FCmd->Declare({"-NoShadowGen"});
        FCmd->SetBool("-NoShadowGen", false);
        platform::SetDebugOutputOn(true);
        // The lambda captures nothing, so the fixture reaches it through ctx. TearDown must unset
        // the sink before FDebug is destroyed.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<ShadingFixture*>(ctx)->FDebug.emplace_back(text);
            },
            this);
        // The closing slash lets the helpers append relative paths directly.
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        XalFree(FDm);
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        XalFree(FCmd);
        // The current configuration is cleared first, so the global never points at a freed
        // object.
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        XalFree(TQDLDatabase_Load::Global());
        XalFreeAndNil(FParser);
        XalFreeAndNil(FDb);
    }
    int Count(const std::string& message) const {
        int n = 0;
        // A message counts only when its whole text is equal; each match adds 1.
        for (const std::string& m : FDebug) n += m == message;
        return n;
    }
    void SetShadingMapWidth(int32_t w) { FConfig->OptionGraphic_Divers->TerrainGenShadowResolution = w; }
    std::string Path(const std::string& rel) const { return platform::ResolvePath(FRoot + rel); }
    bool Exists(const std::string& rel) const { return platform::FileExists(Path(rel)); }
    // A picture whose ARGB is colour(x, y).
    static TTarga* Picture(int w, int h, const std::function<uint32_t(int, int)>& colour) {
        // The caller owns the picture and releases it with XalFree.
        TTarga* t = TTarga::CreateSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t->SetArgb(x, y, colour(x, y));
        return t;
    }
    // A height field whose sample (x, y) is height(x, y).
    static TXalArraySingle* Field(int w, int h, const std::function<float(int, int)>& height) {
        auto* a = XalNew<TXalArraySingle>();
        a->CreateSized(w, 0, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) a->SetItem(x, y, height(x, y));
        return a;
    }
    void WriteTarga(const std::string& rel, const TTarga& t, int64_t time) {
        const std::string p = FRoot + rel;
        // Keeps the folder part: "Data/M/a.tga" makes "Data/M" under the root. Use forward slashes
        // in rel, or the cut falls at the end of FRoot.
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        t.SaveToFile(p);
        // Set after saving, because writing the file would stamp it with the current time.
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }

    // A file of the project's demo data copied into the root, dated long ago.
    void CopyDemo(const std::string& rel) {
        // Without the variable, the demo data is sought from the working directory.
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        WriteBytes(rel, bytes, kOld);
    }
    void WriteBytes(const std::string& rel, const std::string& bytes, int64_t time) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(Path(rel), bytes);
        return bytes;
    }
    // A test makes a file newer by adding to this, as in kOld + 60.
    static constexpr int64_t kOld = 1700000000;

    platform::TScopedDialogs FDialogs;
    // Destroyed after TearDown, so the directory manager is freed while its folder still exists.
    TTempFolder FTemp;
    std::string FRoot;
    TQDLDatabase* FDb = nullptr;
    TQDLParser* FParser = nullptr;
    TDirectoryManager* FDm = nullptr;
    TOptionGraphic_General* FConfig = nullptr;
    TXalLigneCommande* FCmd = nullptr;
    // Nothing empties this during a test, so Count covers everything since SetUp.
    std::vector<std::string> FDebug;
};
