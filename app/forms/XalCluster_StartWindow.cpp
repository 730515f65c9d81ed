#include "app/forms/XalCluster_StartWindow.h"

#include "app/modules/QuitGame.h"
#include "app/forms/fmStartWindow.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/forms/FormService.h"

XAL_IMPLEMENT_CLASS(TXalCluster_StartWindow)

namespace {
TXalCluster_StartWindow* gModule = nullptr;
}

TXalCluster_StartWindow* TXalCluster_StartWindow::Global() { return gModule; }
void TXalCluster_StartWindow::RegisterVarGlobal() { gModule = this; }

void TXalCluster_StartWindow::ReleaseResources() {
    if (gModule == this) gModule = nullptr;
    inherited::ReleaseResources();
}

void TXalCluster_StartWindow::Initialise() {
    inherited::Initialise();
    const TXalLigneCommande* o = XalLigneCommande();
    if (!o || !o->GetBool(kStartWindowOption)) return;
    HideSplash();
    TfmStartWindow window;
    window.ReadMeFolder = ReadMeFolder;
    window.OnDone = [this] { Done = true; };
    SendDebugMessage("Start window : up, waiting for a choice");
    platform::forms::Forms().RunUntil(window, [this] { return Done; });
    // Hidden either way: hiding releases its picture.
    platform::forms::Forms().Hide(window);
    // Closed, or Ctrl-C while it is up: a clean end, which the next start must not take for a crash.
    if (platform::Application().Terminated()) QuitBeforeTheGame("start window closed, the program ends");
}
