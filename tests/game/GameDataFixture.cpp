/*
 * Gives each test an empty data tree in a temporary folder, a new database and a directory manager
 * on that tree, and takes them down again afterwards. Class registration and the parser are set up
 * once and shared by later tests. Debug messages reach the fixture through a sink that holds its
 * address, so the sink is removed before the fixture goes.
 */
#include "GameDataFixture.h"

#include "app/graphics/D3DPixelFormatDico.h"
#include "foundation/containers/NewList.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"

void GameDataFixture::SetUp() {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        registered = true;
    }
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    FDb = XalNew<TQDLDatabase>();
    FRoot = FTemp.Path + "/Kardun/";
    platform::CreateFolders(FRoot + "DataLight");
    FDm = TDirectoryManager::CreateOnRoot(FRoot);
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink(
        [](std::string_view, std::string_view text, void* ctx) {
            static_cast<GameDataFixture*>(ctx)->FMessages.emplace_back(text);
        },
        this);
}

void GameDataFixture::TearDown() {
    // The pixel formats the database names belong to their table: they go with it.
    ReleasePixelFormatDico();
    // What loads that keep their data left behind.
    TNewList* all = FDb->ListAllObjects();
    // Copied first because the list is freed before the objects are. Freeing one object may take
    // others with it, so each pointer is looked up in the database again before it is freed.
    std::vector<TSuperXalObject*> left;
    for (int i = 0; i < all->GetCount(); ++i) left.push_back(all->GetItem(i));
    XalFree(all);
    for (TSuperXalObject* o : left)
        if (FDb->IsRegistered(o)) XalFree(o);
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(false);
    XalFreeAndNil(FDm);
    XalFreeAndNil(FDb);
}

void GameDataFixture::Write(const std::string& rel, const std::string& text) {
    const std::string p = FRoot + rel;
    platform::CreateFolders(p.substr(0, p.rfind('/')));
    ASSERT_TRUE(platform::WriteWholeFile(p, text));
    // Without this, a folder listing cached earlier could hide the new file.
    platform::ClearFolderCache();
}

std::vector<std::string> GameDataFixture::NamesIn(const std::string& ns) const {
    std::vector<std::string> r;
    TNewList* all = FDb->ListNamespace(ns, true);
    for (int i = 0; i < all->GetCount(); ++i) r.push_back(FDb->GetObjectName(all->GetItem(i)));
    XalFree(all);
    return r;
}

std::vector<std::string> GameDataFixture::MessagesStartingWith(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const auto& m : FMessages)
        if (m.rfind(prefix, 0) == 0) r.push_back(m.substr(prefix.size()));
    return r;
}
