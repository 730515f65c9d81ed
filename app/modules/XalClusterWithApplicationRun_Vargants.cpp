/*
 * Passes an EQuitGame that escaped the main loop on to QuitGameInOrder.
 */
#include "app/modules/XalClusterWithApplicationRun_Vargants.h"

#include "app/modules/QuitGame.h"

XAL_IMPLEMENT_CLASS(TXalClusterWithApplicationRun_Vargants)

void TXalClusterWithApplicationRun_Vargants::OnQuitGame(const EQuitGame& e) { QuitGameInOrder(e); }
