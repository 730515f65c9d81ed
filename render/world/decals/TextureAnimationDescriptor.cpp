/*
 * Turns the texture paths written in the data into a container of animations, and reports the same
 * paths as texture resources. Loading, resource listing and building all walk TextureList through
 * one helper, so they agree on which items count. The two small classes at the top differ in the
 * vertex type they give, which fixes the layout of the quads written into them.
 */
#include "render/world/decals/TextureAnimationDescriptor.h"

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/decals/TextureAnimation.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureAnimationDescriptor)
void TTextureAnimationDescriptor::BindProperties(TPropertyBinder<TTextureAnimationDescriptor>& b) {
    // The ownership declared here covers the list and its items; ReleaseResources relies on it
    // when it releases the owned properties instead of freeing TextureList by hand.
    b.prop("TextureList", &TTextureAnimationDescriptor::TextureList).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_Small_L_Vertex)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_T_L_Vertex)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_Small_L_Vertex)
XAL_MARK_INTERNAL(TObjetARendreWithoutRepere_T_L_Vertex)

TXalTypeVertex* TObjetARendreWithoutRepere_Small_L_Vertex::GetTypeVertex() {
    return TypeVertex(TVertexTypeKind::Small_L_Vertex);
}
TXalTypeVertex* TObjetARendreWithoutRepere_T_L_Vertex::GetTypeVertex() { return TypeVertex(TVertexTypeKind::T_L_Vertex); }

namespace {

// The string lists of the descriptor; items of another class are left out.
template <class F> void ForEachPathList(const TNewList* lists, F f) {
    if (!lists) return;
    for (int i = 0; i < lists->GetCount(); ++i)
        if (auto* paths = dynamic_cast<TNewStringList*>(lists->GetItem(i))) f(*paths);
}

}  // namespace

void TTextureAnimationDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // One list with at least one path is enough. A missing TextureList, or one holding just empty
    // lists, brings up the dialog, after which loading simply goes on.
    bool any = false;
    ForEachPathList(TextureList, [&any](const TNewStringList& paths) { any = any || paths.GetCount() > 0; });
    // Decals would pick from nothing: the data must say which textures they show.
    if (!any)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             "Il faut definir TextureList dans " + ClassName());
}

void TTextureAnimationDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TTextureAnimationDescriptor::EnumerateRessources(TNewList* list) {
    // Resources can be added to a TRessourceList alone; a list of another class is left untouched.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources) return;
    ForEachPathList(TextureList, [resources](const TNewStringList& paths) {
        for (int j = 0; j < paths.GetCount(); ++j)
            TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, paths.GetString(j));
    });
}

TTextureAnimationContainer* TTextureAnimationDescriptor::BuildContainer(TXalClassRef objectClass,
                                                                        TObjetARendreCacheDico::TFactory make,
                                                                        TCalqueIMTerminal* layer,
                                                                        ZIDGroupRenderState* renderState) const {
    auto* container = XalNew<TTextureAnimationContainer>();
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    ForEachPathList(TextureList, [&](const TNewStringList& paths) {
        // An empty list makes no animation, so container indices can differ from positions in
        // TextureList: lists of 2, 0 and 3 paths give two animations, the last at index 1.
        if (paths.GetCount() == 0) return;
        auto* animation = XalNew<TTextureAnimation>();
        for (int j = 0; j < paths.GetCount(); ++j) {
            // Reset for each path so that one frame can't inherit the group of the frame before.
            // Without a dictionary the frame is still added, with a nil object and a holder of its
            // own, which keeps the frame count equal to the number of paths.
            TTSEncaps* group = nullptr;
            TObjetARendreCache* object =
                dico ? dico->GetByTextureName(objectClass, make, layer, paths.GetString(j), nullptr, renderState, group)
                     : nullptr;
            animation->AddFrame(object, group);
        }
        // The container's reference is the only one.
        container->AddAnimation(animation);
    });
    // With no usable paths the caller gets an empty container, whose GetAnimation gives nil.
    return container;
}
