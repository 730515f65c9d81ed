#pragma once
// A small data tree in a temp folder, with names in mixed case, and a directory manager over it.

#include <gtest/gtest.h>

#include <string>

#include "platform/Dialog.h"
#include "platform/TempFolder.h"

class TDirectoryManager;

class DataTreeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the root (folders made as needed); `rel` uses "/".
    void Write(const std::string& rel, const std::string& bytes);
    // The whole data file through the directory manager.
    std::string Read(const std::string& name);

    TTempFolder FTemp;
    std::string FRoot;  // FTemp/Kardun/
    TDirectoryManager* FDm = nullptr;
    platform::TScopedDialogs FDialogs;
};
