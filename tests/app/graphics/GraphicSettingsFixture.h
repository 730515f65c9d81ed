/*
 * Replaces what the graphic settings reach outside themselves for: files, device capabilities,
 * display modes, machine facts, dialogs and debug output. SetUp installs pointers and callbacks
 * that lead back into the fixture object, and tests steer the code by changing the fixture's
 * members. TearDown first releases the settings objects, then removes those hooks, and frees the
 * database last.
 */
#pragma once
// The fixture of the graphic-settings tests: a fresh database, settings files kept in memory,
// scripted dialogs, a fixed machine and display, and the release of every global they make.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/GraphicOptionClasses.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/settings/GraphicSettingsStore.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"
#include "platform/MachineFacts.h"
#include "qdl/db/QDLDatabase.h"

class TMemorySettingsStore : public IGraphicSettingsStore {
public:
    bool ReadUserFile(const std::string& name, std::string& text) override { return Find(User, name, text); }
    bool ReadDefaultFile(const std::string& name, std::string& text) override { return Find(Default, name, text); }
    // Only this method raises Writes, so tests can count saves of user files without debug copies
    // or set-aside files getting in.
    bool WriteUserFile(const std::string& name, const std::string& text) override {
        User[name] = text;
        ++Writes;
        return true;
    }
    bool KeepDamagedUserFile(const std::string& name, const std::string& text, const std::string&) override {
        Aside[name] = text;
        return true;
    }
    bool WriteDebugCopy(const std::string& name, const std::string& text) override {
        Debug[name] = text;
        return true;
    }
    std::map<std::string, std::string> User, Default, Debug, Aside;
    int Writes = 0;

private:
    // When the name is absent the output text is left as it was, and only the result tells the
    // caller.
    static bool Find(const std::map<std::string, std::string>& m, const std::string& name, std::string& text) {
        auto it = m.find(name);
        if (it == m.end()) return false;
        text = it->second;
        return true;
    }
};

// A device that accepts the texture formats it is given.
class TFakeFormatCaps : public IPixelFormatCapabilities {
public:
    // The presence of the code decides and the stored bool is not read, so a format is withdrawn
    // by erasing its entry.
    bool AcceptsTexture(uint32_t code) override { return Textures.count(code) > 0; }
    bool AcceptsRenderTarget(uint32_t code) override { return Targets.count(code) > 0; }
    std::map<uint32_t, bool> Textures, Targets;
};

class GraphicSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        RegisterGraphicOptionClasses();
        SetGraphicSettingsStore(&FStore);
        SetPixelFormatCapabilities(&FCaps);
        platform::SetDisplayModesForTest({{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 1024, 32}, {1024, 768, 16}});
        // The lambda reads FFacts when it is called, so the fields may be filled in after this
        // line and changed later by a test.
        platform::SetMachineFactsSource([this] { return FFacts; });
        FFacts = platform::HeadlessMachineFacts();
        FFacts.AdapterDescription = "Test card";
        FFacts.ProcessorMHz = 1425;
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<GraphicSettingsFixture*>(ctx)->FDebug.emplace_back(text);
            },
            this);
        // The format table outlives a single test, so switches, replacements and remembered
        // answers from the previous one are reset here.
        for (TD3DPixelFormatInfo* f : D3DPixelFormatDico()->All()) {
            f->FormatDisabledByUser = false;
            f->ReplacementFormatForTexture = nullptr;
            f->Invalidate();
        }
    }
    // Settings and configuration go while the database still exists; the hooks follow because they
    // point into this object.
    void TearDown() override {
        TMainOptionGraphicStaticInformation::ReleaseVideoSettings();
        ReleaseCurrentGraphicConfig();
        SetVideoSettingsModSource({});
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        platform::SetMachineFactsSource({});
        platform::SetDisplayModesForTest({});
        SetPixelFormatCapabilities(nullptr);
        SetGraphicSettingsStore(nullptr);
        XalFreeAndNil(FDb);
    }

    // The first object of the text, of class T (the test fails when it is not).
    template <class T> T* Load(const std::string& text) {
        std::string message;
        TSuperXalObject* o = FirstObjectOfText(text, T::StaticClass(), &message);
        T* t = dynamic_cast<T*>(o);
        EXPECT_NE(t, nullptr) << message;
        // An object of the wrong class is freed and null returned, so callers check the result. On
        // success the caller owns the object.
        if (!t) XalFree(o);
        return t;
    }
    std::vector<std::string> DialogTexts() const {
        std::vector<std::string> r;
        for (const auto& d : FDialogs.Headless.Shown()) r.push_back(d.Text);
        return r;
    }

    platform::TScopedDialogs FDialogs;
    TQDLDatabase* FDb = nullptr;
    TMemorySettingsStore FStore;
    TFakeFormatCaps FCaps;
    platform::TMachineFacts FFacts;
    std::vector<std::string> FDebug;
};
