#include "app/modules/ProgramRun.h"

#include <exception>
#include <string>

#include "app/modules/QuitGame.h"
#include "app/modules/XalCluster_Application.h"
#include "foundation/object/XalException.h"
#include "platform/Application.h"

namespace {
[[noreturn]] void QuitAfterFailure(const std::string& message) {
    ShowCriticalFailure(message);
    QuitGameInOrder(EQuitGame(message, 0, true));
}
}  // namespace

int RunProgramInOrder(const std::function<TXalCluster_Application*()>& makeRoot) {
    try {
        try {
            TXalCluster_Application* root = makeRoot();
            root->RunProgram();
            // The loop saw the termination before a step could: the user's quit all the same.
            QuitGameInOrder(EQuitGame("Application terminated", 1));
        } catch (const platform::TProcessHalt&) {
            throw;
        } catch (const EQuitGame& e) {
            QuitGameInOrder(e);
        } catch (const std::exception& e) {
            QuitAfterFailure(e.what());
        } catch (...) {
            QuitAfterFailure("unknown exception");
        }
    } catch (const platform::TProcessHalt& h) {
        return h.Code;
    } catch (...) {
        // A hook of the quit itself failed: the process still ends, as a failure.
        return 1;
    }
    return 1;
}
