#pragma once
// The tournament editor's Réseau tab over the game's network session: hosting, searching and
// joining through the session manager's faces, chat lines, scripts sent to the peers, and the
// network configuration's port.

// Gives the editor its session and port (program start); Uninstall takes them back.
void InstallTournamentEditorNetwork();
void UninstallTournamentEditorNetwork();
