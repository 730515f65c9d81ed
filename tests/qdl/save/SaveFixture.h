#pragma once
// The fixture of the text writer's tests: a loading fixture with a writer, and the round
// trip text -> objects -> text.

#include <string>
#include <vector>

#include "qdl/QDLLoadFixture.h"
#include "qdl/save/QDLDatabase_Save.h"

class SaveFixture : public QDLLoadFixture {
protected:
    void SetUpSave(TXalClassRef dataClass) {
        FDataClass = dataClass;
        SetUpLoad(dataClass);
        FSaver = XalNew<TQDLDatabase_Save>();
    }
    void TearDownSave() {
        XalFreeAndNil(FSaver);
        TearDownLoad();
    }
    // A fresh database and load instance, the writer kept.
    void Reset() {
        TearDownLoad();
        SetUpLoad(FDataClass);
    }

    // The text of the named objects, in that order.
    std::string Write(const std::vector<std::string>& names, TNewList* written = nullptr);
    // The lines of that text (CR LF removed).
    std::vector<std::string> WriteLines(const std::vector<std::string>& names);

    TQDLDatabase_Save* FSaver = nullptr;
    TXalClassRef FDataClass = nullptr;
};

std::vector<std::string> SplitCRLF(const std::string& text);
