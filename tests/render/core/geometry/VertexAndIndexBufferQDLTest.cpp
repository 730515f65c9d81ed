/*
 * Saves a vertex and index buffer as QDL text, loads that text back and compares the two, then
 * damages the text and expects load errors. Save lends the buffer to the database only while the
 * text is written, so the name is free again when the loaded copy claims it. The fixture keeps one
 * database and one load instance per test, and catches dialogs so that error messages can be read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"

namespace {

// A database with the vertex types in it, as the 3D base start-up leaves it.
class VertexAndIndexBufferQDLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is built anew for each test, but class registration must happen once per
        // process, hence the static flag.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
        CreateVertexClassesAndTypes();
    }
    void TearDown() override {
        // The loaded objects go first, while the instance, the vertex types and the database they
        // came from still exist.
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        ReleaseVertexClassesAndTypes();
        XalFreeAndNil(Db);
    }
    std::string Save(TSuperXalObject* o, const std::string& name) {
        Db->AddObject(name, o);
        auto* saver = XalNew<TQDLDatabase_Save>();
        auto* list = XalNew<TNewList>();
        list->Add(o);
        std::string text;
        saver->ObjectsToText(list, nullptr, text);
        XalFree(list);
        XalFree(saver);
        // The object is taken out of the database but stays alive; the caller still compares it or
        // frees it.
        Db->ForgetObject(o);
        return text;
    }
    TVertexAndIndexBuffer* Loaded(const std::string& name) {
        return dynamic_cast<TVertexAndIndexBuffer*>(Db->FindObject(name));
    }

    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
};

TEST_F(VertexAndIndexBufferQDLTest, RoundTripKeepsContentAndTheSpareSlot) {
    auto* b = XalNew<TVertexAndIndexBuffer>(TypeVertex(TVertexTypeKind::Small_L_Vertex), 6, 5);
    uint8_t v[28];
    for (int i = 0; i < 3; ++i) {
        // Each vertex gets its own byte value, 10, 20 or 30, so a swap or a wrong order shows in
        // the first byte.
        std::memset(v, 10 * (i + 1), sizeof v);
        b->AddVertex(v);
    }
    for (uint16_t i : {0, 1, 2}) b->AddIndex(i);
    const std::string text = Save(b, "Geo");
    std::string message;
    ASSERT_TRUE(LoadQDLText(text, Instance, &message)) << message << "\n" << text;
    TVertexAndIndexBuffer* back = Loaded("Geo");
    ASSERT_NE(back, nullptr) << text;
    EXPECT_TRUE(back->SameContent(*b)) << text;
    EXPECT_EQ(back->GetTypeVertex(), b->GetTypeVertex());
    // The loaded buffer has room for just the three stored vertices, though the original was made
    // larger. The spare slot then sits right after them, at position 3, and SwapVertices must work
    // with it.
    EXPECT_EQ(back->GetVertexCapacity(), 3);
    back->SwapVertices(0, 2);
    EXPECT_EQ(back->GetVertex(0)[0], 30);
    EXPECT_EQ(back->GetSpareSlot(), back->GetVertex(3));
    XalFree(b);
}

TEST_F(VertexAndIndexBufferQDLTest, DamagedPacketsAreLoadErrors) {
    auto* b = XalNew<TVertexAndIndexBuffer>(TypeVertex(TVertexTypeKind::Vertex), 3, 3);
    uint8_t v[32] = {};
    for (int i = 0; i < 3; ++i) b->AddVertex(v);
    for (uint16_t i : {0, 1, 2}) b->AddIndex(i);
    const std::string good = Save(b, "Geo");
    XalFree(b);
    // More vertices claimed than the packet holds; an index beyond the vertices.
    std::string tooFew = good, beyond = good;
    const size_t at = tooFew.find("Published_NbVertexUsed = 3");
    ASSERT_NE(at, std::string::npos) << good;
    tooFew.replace(at, 26, "Published_NbVertexUsed = 4");
    // The last index, 2, is written as two bytes, low byte first, just before the closing bracket.
    // The vertex bytes are all zero, so this pattern cannot match inside them.
    const size_t ix = beyond.find("$02,$00]");
    ASSERT_NE(ix, std::string::npos) << good;
    beyond.replace(ix, 8, "$03,$00]");
    for (const char* expected : {"96 bytes for 4 vertices", "index 2 is 3, beyond the 3 vertices"}) {
        std::string text = expected[0] == '9' ? tooFew : beyond;
        // Each damaged text gets its own name, so the second load cannot collide with anything
        // left by the first.
        text.replace(text.find("Geo"), 3, expected[0] == '9' ? "Geo1" : "Geo2");
        const size_t shown = Dialogs.Headless.Shown().size();
        std::string message;
        LoadQDLText(text, Instance, &message);
        // This must hold before back() is read below, and it proves that the dialog belongs to
        // this load.
        ASSERT_GT(Dialogs.Headless.Shown().size(), shown) << text;
        EXPECT_NE((message + Dialogs.Headless.Shown().back().Text).find(expected), std::string::npos)
            << message << Dialogs.Headless.Shown().back().Text;
    }
}

}  // namespace
