#pragma once
// The fixture of the tests that load QDL texts into objects: a fresh database and load
// instance per test, scripted dialogs, and the release of what a text made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/db/QDLDatabase.h"

class QDLLoadFixture : public ::testing::Test {
protected:
    // Registers the data-language classes and the test's own data class (once each).
    void SetUpLoad(TXalClassRef dataClass);
    // Releases the built objects, and the semantic groups and templates among the top-level
    // objects, then the instance and the database.
    void TearDownLoad();

    bool Load(const std::string& text);
    // The texts of the dialogs shown so far.
    std::vector<std::string> Texts() const;

    platform::TScopedDialogs FDialogs;
    TQDLDatabase* FDb = nullptr;
    TQDLLoadInstance* FInstance = nullptr;
    std::string FMessage;
};
