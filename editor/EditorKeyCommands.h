#pragma once
// The developer keys' answers the editor owns: the video recorder (Ctrl+Shift+K, Ctrl+Shift+I),
// the statistics restart (Ctrl+A, Ctrl+X), the cursor follower that comes with the test
// effects (Ctrl+Y) and the tournament editor (Ctrl+R).

// Makes the recorder when there is none and fills the key commands' answers.
void CreateAviRecorderForKeys();
// Empties the answers and frees the recorder this made, and the editor's window.
void ReleaseAviRecorderForKeys();
