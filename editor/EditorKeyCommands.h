#pragma once
// The developer keys' answers the editor owns: the video recorder (Ctrl+Shift+K, Ctrl+Shift+I),
// the statistics restart (Ctrl+A, Ctrl+X) and the cursor follower that comes with the test
// effects (Ctrl+Y).

// Makes the recorder when there is none and fills the key commands' answers.
void CreateAviRecorderForKeys();
// Empties the answers and frees the recorder this made.
void ReleaseAviRecorderForKeys();
