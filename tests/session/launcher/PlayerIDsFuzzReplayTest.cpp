// The network identities file's fuzz seeds, then deterministic mutations of them.
#include <gtest/gtest.h>

#include "fuzz/FuzzReplay.h"
#include "fuzz/PlayerIDsFuzz.h"

TEST(PlayerIDsFuzzReplay, CorpusAndMutations) {
    const auto inputs = XalReadFuzzCorpus(XalFuzzCorpusFolder("player_ids"));
    ASSERT_GE(inputs.size(), 2u);
    XalReplayFuzzInputs(inputs, 400, 1618u, [](const std::string& bytes) {
        XalFuzzPlayerIDs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    });
}
