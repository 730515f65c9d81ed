/*
 * Opens the main window when the module is initialised, through the virtual CreateMainForm; a
 * window that can't be opened is only logged.
 */
#include "game/modules/XalCluster_PrimaryForms.h"

#include "app/modules/XalCluster_Application.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"

XAL_IMPLEMENT_CLASS(TXalCluster_PrimaryForms)

void TXalCluster_PrimaryForms::Initialise() {
    inherited::Initialise();
    CreateMainForm();
    FMainForm = true;
}

void TXalCluster_PrimaryForms::CreateMainForm() {
    const TXalCluster_Application* app = TXalCluster_Application::Global();
    // Without an application module the platform's own title is used.
    const std::string title = app ? app->GetTitle() : platform::Application().Title();
    if (!platform::Application().CreateMainWindow(title))
        SendDebugMessage("Main window : could not be opened, running without one");
}
