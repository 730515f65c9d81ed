// Meshes taking their textures again after the texture groups were read anew: a part follows
// its source texture into its new group, a part drawn from a texture in no group keeps it, and
// a frame counts the parts that changed.
#include <gtest/gtest.h>

#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"

namespace {

// Links one way: the member gets its Container, while the group is not told about the member. Two
// members can therefore carry the same BitmapFile in different groups, which is how the test
// stages a texture changing group.
TTextureSmall* MemberOf(TTextureSmallContainer* group, const char* file) {
    auto* s = XalNew<TTextureSmall>();
    s->BitmapFile = file;
    s->Container = group;
    return s;
}

TEST(MeshTextureRefresh, APartFollowsItsSourceTextureIntoItsNewGroup) {
    TTextureGrouperManager* manager = TTextureGrouperManager::Global();
    auto* handler = XalNew<TCompTextureGrouperHandler>();
    auto* dico = XalNew<TDXSurfaceForTextureImDico>();
    auto* group0 = XalNew<TTextureSmallContainer>();
    group0->BitmapFile = "Data\\G\\Groupe0.tga";
    auto* group1 = XalNew<TTextureSmallContainer>();
    group1->BitmapFile = "Data\\G\\Groupe1.tga";
    TTextureSmall* before = MemberOf(group0, "Data\\Tex\\a.tga");
    TTextureSmall* after = MemberOf(group1, "Data\\Tex\\a.tga");
    // Registered before the surfaces are asked for by source name below, so that a.tga already
    // leads to group0 at that point.
    handler->RegisterEntry(before);

    auto* asset = XalNew<TNewXalXFile>();
    asset->FrameList = XalNew<TNewXalXFile_XalXFileList>();
    auto* frame = XalNew<TXalXFile>();
    auto* grouped = XalNew<ZIDMeshForXFile>();
    grouped->SetSourceTextureName("Data\\Tex\\a.tga");
    grouped->SetTextureName(group0->BitmapFile);
    grouped->SetDisplayResources(dico->GetGroupedTexture("Data\\Tex\\a.tga"), nullptr, nullptr);
    auto* alone = XalNew<ZIDMeshForXFile>();
    alone->SetTextureName("Data\\Tex\\seule.tga");
    alone->SetDisplayResources(dico->GetGroupedTexture("Data\\Tex\\seule.tga"), nullptr, nullptr);
    frame->Published_IMMeshForXFileList->Add(grouped);
    frame->Published_IMMeshForXFileList->Add(alone);
    asset->FrameList->AddFrame(frame);
    TNewXalXFile_Dico::Global()->AddAsset("a", asset);
    // Kept before the refresh, since afterwards GetTexture on the grouped part gives another
    // surface.
    TDXSurfaceForTextureIm* old = grouped->GetTexture();
    TDXSurfaceForTextureIm* kept = alone->GetTexture();
    const int oldRefs = old->GetRefCount();

    // Nothing has moved yet, so a count of parts visited instead of parts changed would show here
    // as 2.
    EXPECT_EQ(frame->RefreshTextureReferences(), 0);
    handler->ClearForReload();
    handler->RegisterEntry(after);
    EXPECT_EQ(RefreshAllMeshTextureReferences(), 1);
    EXPECT_EQ(grouped->Published_TextureName, group1->BitmapFile);
    // The upper-case .TGA differs from the name given to group1, so the lookup must not depend on
    // case.
    EXPECT_EQ(dico->Find("Data\\G\\Groupe1.TGA"), grouped->GetTexture());
    // The part gives back exactly one reference; reading the count relies on the old surface
    // outliving it.
    EXPECT_EQ(old->GetRefCount(), oldRefs - 1);
    EXPECT_EQ(alone->GetTexture(), kept);
    EXPECT_EQ(frame->RefreshTextureReferences(), 0);

    XalFree(asset);
    XalFree(TNewXalXFile_Dico::Global());
    XalFree(dico);
    XalFree(handler);
    // The members go first because their Container points to the groups.
    for (TSuperXalObject* o : std::initializer_list<TSuperXalObject*>{before, after, group0, group1}) XalFree(o);
    XalFree(manager);
    // The loaders sit in the global render core and would otherwise carry over into later tests.
    for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
}

}  // namespace
