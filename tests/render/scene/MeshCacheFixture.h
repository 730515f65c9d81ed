/*
 * Gives each mesh cache test a temporary folder tree and the global objects the cache works
 * through. SetUp must run first: it sets FRoot, to which Write, CopyDemo, Read and Exists join
 * their relative paths. The cache objects live in global state rather than in the fixture, so
 * TearDown fetches them from MeshCache() and frees them before the directory manager and the
 * database.
 */
#pragma once
// A data root of its own, the database and the texture grouper's choice 0, and the release of
// every mesh cache object the test made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/TextureGrouperExcluder.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
#include "render/scene/meshcache/XalXFileData3DS.h"
#include "tests/platform/TempFolder.h"

class MeshCacheFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Class registration lasts for the whole process while SetUp runs for each test, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        // The closing slash matters: the helpers append rel directly.
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        TTextureGrouperManager::Global()->ChoiceNumber = 0;
        TTextureGrouperManager::Global()->ModeB = false;
    }
    void TearDown() override {
        TMeshCacheContext& m = MeshCache();
        m.DependencyLists.clear();
        // These flags are global and would otherwise carry over into the next test.
        CFFlags()->FUseTextureGrouperExcluder = false;
        CFFlags()->FNoWarningDialog = false;
        // Some tests free the dictionaries and the manager themselves, so these calls can come
        // second.
        XalFree(m.ContainerDico);
        XalFree(m.AssetDico);
        XalFree(m.ContainerManagor);
        XalFree(TTextureGrouperManager::Global());
        XalFree(m.Excluder);
        XalFree(m.LoaderXFile);
        XalFree(m.LoaderXFilePlugIn);
        XalFree(m.LoaderAseToQDL);
        XalFree(m.LoaderZZGenInter);
        XalFree(m.LoaderQDLSpecial);
        XalFree(m.LoaderBoundingBox);
        XalFree(m.XFileData3DS);
        XalFree(FDm);
        XalFreeAndNil(FDb);
    }
    // rel needs forward slashes, since the folder is cut at the last one: "Data/M/ALOD0.ASE"
    // creates "Data/M" under the root. A time of 0 leaves the file's own date.
    void Write(const std::string& rel, const std::string& bytes, int64_t time = 0) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, bytes));
        if (time) ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    // A file of the demo data tree, copied under the same name.
    void CopyDemo(const std::string& rel, int64_t time = 0) {
        std::string bytes;
        // A failed assertion returns from this helper only, before Write; the calling test runs
        // on.
        ASSERT_TRUE(platform::ReadWholeFile(std::string(SourceDir()) + "/data/Kardun/" + rel, bytes)) << rel;
        Write(rel, bytes, time);
    }
    static const char* SourceDir() {
        const char* d = std::getenv("XAL_TEST_SOURCE_DIR");
        return d ? d : ".";
    }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(platform::ResolvePath(FRoot + rel), bytes);
        return bytes;
    }
    // Goes through ResolvePath, as Read does; tests spell one folder both ZZGen_0 and zzGen_0.
    bool Exists(const std::string& rel) const { return platform::FileExists(platform::ResolvePath(FRoot + rel)); }

    TTempFolder FTemp;
    std::string FRoot;
    TQDLDatabase* FDb = nullptr;
    TDirectoryManager* FDm = nullptr;
    platform::TScopedDialogs FDialogs;
};
