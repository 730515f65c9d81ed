// The entry of the test programs over the data language: its slots in the foundation's import
// table are filled as the program fills them, for every database and writer the tests make.
#include <gtest/gtest.h>

#include "game/startup/DataLanguageImports.h"

namespace {

// A test that runs the program's root, or empties its import tables as the program's end does,
// leaves them empty: each test starts with them filled again.
class TDataLanguageImportsPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { InstallDataLanguageImports(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const TDataLanguageImports imports;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TDataLanguageImportsPerTest);
    return RUN_ALL_TESTS();
}
