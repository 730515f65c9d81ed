#pragma once
// The fixture of the tests that run data-loading modules: a data tree of the test's own, the
// database and the parser, scripted dialogs, and the developer messages collected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/TempFolder.h"

class TDirectoryManager;
class TQDLDatabase;

class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the data root ("DataLight/x/y.qdl").
    void Write(const std::string& rel, const std::string& text);
    // Names registered under `ns` (and its sub-namespaces), upper-cased as the database keeps them.
    std::vector<std::string> NamesIn(const std::string& ns) const;
    std::vector<std::string> MessagesStartingWith(const std::string& prefix) const;

    TTempFolder FTemp;
    std::string FRoot;
    platform::TScopedDialogs FDialogs;
    TDirectoryManager* FDm = nullptr;
    TQDLDatabase* FDb = nullptr;
    std::vector<std::string> FMessages;
};
