/*
 * Turns two parallel tables into one list of loads, which LoadQDLMasks reads inside a single
 * loading phase while collecting the objects for release.
 */
#include "game/modules/XalCluster_LoadMenuInterface2D.h"

#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadMenuInterface2D)

namespace {
// Paired by index with kMasks, and its size alone bounds the loop, so a new entry needs its mask
// at the same place: index 3 loads the Interface2D Load folder into M3D/MENULOAD.
const char* const kNamespaces[] = {"M3D/DIALOGBOX", "M3D/SHOWMESSAGE", "M3D/MENUEFFET",
                                   "M3D/MENULOAD",  "M3D/MENUSAVE",    "M3D/MENUQUIT"};
const char* const kMasks[] = {"DataLight\\Interface2D\\DialogBox\\*.qdl", "DataLight\\Interface2D\\ShowMessage\\*.qdl",
                              "DataLight\\Interface2D\\MenuEffet\\*.qdl", "DataLight\\Interface2D\\Load\\*.qdl",
                              "DataLight\\Interface2D\\Save\\*.qdl",      "DataLight\\Interface2D\\QuitGame\\*.qdl"};
}  // namespace

void TXalCluster_LoadMenuInterface2D::Initialise() {
    inherited::Initialise();
    std::vector<TQDLMaskLoad> loads;
    for (size_t i = 0; i < std::size(kNamespaces); ++i) loads.push_back({kNamespaces[i], {kMasks[i]}});
    LoadQDLMasks(loads, &FLoaded);
}

void TXalCluster_LoadMenuInterface2D::ReleaseResources() {
    // ForgetQDLNamespace frees only templates and groups, so the collected objects are released
    // here first.
    ReleaseQDLObjects(FLoaded);
    for (const char* ns : kNamespaces) ForgetQDLNamespace(ns);
    inherited::ReleaseResources();
}
