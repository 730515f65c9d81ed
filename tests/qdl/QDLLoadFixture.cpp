/*
 * Gives each test a database and load instance of its own, while class registration and the parser
 * last for the whole run. SetUpLoad must run before Load, which fills the instance, and
 * TearDownLoad undoes only what was made per test.
 */
#include "qdl/QDLLoadFixture.h"

#include <set>

#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

void QDLLoadFixture::SetUpLoad(TXalClassRef dataClass) {
    static bool common = false;
    if (!common) {
        RegisterDataLanguageClasses();
        common = true;
    }
    // The insertion succeeds only the first time a class is seen, so several tests can pass the
    // same class.
    static std::set<TXalClassRef> registered;
    if (registered.insert(dataClass).second) RegisterClassForQDL(dataClass);
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    FDb = XalNew<TQDLDatabase>();
    FInstance = XalNew<TQDLLoadInstance>();
}

void QDLLoadFixture::TearDownLoad() {
    // Groups and templates belong to the text that defined them; releasing one leaves its table.
    ReleaseLoadedText(FInstance);
    XalFreeAndNil(FInstance);
    XalFreeAndNil(FDb);
}

bool QDLLoadFixture::Load(const std::string& text) {
    FMessage.clear();
    return LoadQDLText(text, FInstance, &FMessage);
}

std::vector<std::string> QDLLoadFixture::Texts() const {
    std::vector<std::string> r;
    for (const auto& d : FDialogs.Headless.Shown()) r.push_back(d.Text);
    return r;
}
