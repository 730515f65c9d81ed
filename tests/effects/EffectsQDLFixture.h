#pragma once
// Loads QDL texts of the effect classes the way the loader does (the memory phase, the
// references, then every object's load hook) into a database of the test's own, with the
// dialogs answered headless and recorded.

#include <gtest/gtest.h>

#include <string>

#include "effects/EffectsClasses.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"

class EffectsQDL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterEffectsClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
    }
    void TearDown() override {
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        XalFreeAndNil(Db);
    }
    void Load(const std::string& text) {
        std::string message;
        ASSERT_TRUE(LoadQDLText(text, Instance, &message)) << message;
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
    }
    template <class T> T* Find(const char* name) {
        auto* o = dynamic_cast<T*>(Db->FindObject(name));
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // The texts of the boxes shown so far.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& d : Dialogs.Headless.Shown()) texts.push_back(d.Text);
        return texts;
    }

    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
};
