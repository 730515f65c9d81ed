#pragma once
// The map's markers as a whole: realised into their objects, layer by layer as the editor shows
// them, or all hidden. The editor's layer state is asked through the session context's
// EditorLayerShown (nil while the editor's window does not exist).

// Every marker of the unit list that can be realised is, when the editor's window does not
// exist; while it does, only those whose editor layer it shows.
void RealiseVignettesOfVisibleLayers();
// Every marker that offers an editing interface is hidden; decors and other units are left.
void HideAllVignettes();
