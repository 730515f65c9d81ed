/*
 * Steps the task controller, or hands over to the application's own loop when there is none,
 * inside one try block, so an EQuitGame or a standard exception ends the loop and goes to its
 * handler, not to the caller.
 */
#include "app/modules/XalClusterWithApplicationRun.h"

#include "app/tasks/TaskControler.h"
#include "foundation/object/XalException.h"
#include "platform/Application.h"

XAL_IMPLEMENT_CLASS(TXalClusterWithApplicationRun)

void TXalClusterWithApplicationRun::RunLoop() {
    platform::TApplication& app = platform::Application();
    try {
        if (TTaskControler* c = TaskControler()) {
            while (!app.Terminated()) {
                if (ShouldStopLoop()) break;
                c->Step();
            }
        } else {
            app.Run();
        }
    } catch (const EQuitGame& e) {
        OnQuitGame(e);
    } catch (const std::exception& e) {
        OnCriticalFailure(e);
    }
}
