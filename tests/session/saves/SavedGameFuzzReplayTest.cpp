// The saved-game index's fuzz seeds (a save the game wrote, its metadata as a plain save's and
// inside a sound pack), then deterministic mutations of them.
#include <gtest/gtest.h>

#include "fuzz/FuzzReplay.h"
#include "fuzz/SavedGameFuzz.h"

TEST(SavedGameFuzzReplay, CorpusAndMutations) {
    const auto inputs = XalReadFuzzCorpus(XalFuzzCorpusFolder("saved_game"));
    ASSERT_GE(inputs.size(), 3u);
    XalReplayFuzzInputs(inputs, 300, 2718u, [](const std::string& bytes) {
        XalFuzzSavedGame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    });
}
