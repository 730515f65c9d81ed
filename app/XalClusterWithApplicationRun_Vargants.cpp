/*
 * Passes the application's quit event on to QuitGameInOrder.
 */
#include "app/XalClusterWithApplicationRun_Vargants.h"

#include "app/QuitGame.h"

XAL_IMPLEMENT_CLASS(TXalClusterWithApplicationRun_Vargants)

void TXalClusterWithApplicationRun_Vargants::OnQuitGame(const EQuitGame& e) { QuitGameInOrder(e); }
