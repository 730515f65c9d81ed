#include "game/modules/XalCluster_LoadMenuInterface2D.h"

#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadMenuInterface2D)

void TXalCluster_LoadMenuInterface2D::Initialise() {
    inherited::Initialise();
    LoadQDLMasks({
        {"M3D/DIALOGBOX", {"DataLight\\Interface2D\\DialogBox\\*.qdl"}},
        {"M3D/SHOWMESSAGE", {"DataLight\\Interface2D\\ShowMessage\\*.qdl"}},
        {"M3D/MENUEFFET", {"DataLight\\Interface2D\\MenuEffet\\*.qdl"}},
        {"M3D/MENULOAD", {"DataLight\\Interface2D\\Load\\*.qdl"}},
        {"M3D/MENUSAVE", {"DataLight\\Interface2D\\Save\\*.qdl"}},
        {"M3D/MENUQUIT", {"DataLight\\Interface2D\\QuitGame\\*.qdl"}},
    });
}
