// The demo font of the data tree (a copy), loaded as the game loads it: its letter list, one texture per
// letter picture, the blank made from "l", and lines as high as the pictures rounded to even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Dialog.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "ui/UiClasses.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/TextBox.h"

namespace {

class DemoFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterUiClasses();
            registered = true;
        }
        Dialogs.Headless.SetQuiet(true);
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        // A copy: reading textures leaves generated files beside them.
        const std::string root = Tmp.Path + "/Kardun/";
        std::filesystem::create_directories(root + "Data");
        std::filesystem::copy(std::string(src) + "/data/Kardun/Data/Fonts", root + "Data/Fonts",
                              std::filesystem::copy_options::recursive);
        Dm = TDirectoryManager::CreateOnRoot(root);
        Db = XalNew<TQDLDatabase>();
        Parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
        Manager = TTextureGrouperManager::Global();
        Handler = XalNew<TCompTextureGrouperHandler>();
        Dico = XalNew<TDXSurfaceForTextureImDico>();
    }
    void TearDown() override {
        for (TSuperXalObject* o : Loaded) XalFree(o);
        XalFree(Dico);
        XalFree(Handler);
        XalFree(Manager);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
        XalFree(TQDLDatabase_Load::Global());
        XalFree(Parser);
        XalFree(Db);
        XalFree(Dm);
    }
    TTempFolder Tmp;
    platform::TScopedDialogs Dialogs;
    TDirectoryManager* Dm = nullptr;
    TQDLDatabase* Db = nullptr;
    TQDLParser* Parser = nullptr;
    TTextureGrouperManager* Manager = nullptr;
    TCompTextureGrouperHandler* Handler = nullptr;
    TDXSurfaceForTextureImDico* Dico = nullptr;
    TObjectVector Loaded;
};

TEST_F(DemoFontTest, LoadsEveryLetterWithItsPictureMetrics) {
    Loaded = TQDLDatabase_Load::Global()->LoadFileObjectsNow("Data\\Fonts\\Fonts.qdl");
    auto* font = dynamic_cast<TNewFont*>(Db->FindObject("FontDemo"));
    ASSERT_NE(font, nullptr);
    TLetterContainer* letters = font->GetLetterContainer();
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(Dialogs.Headless.ShownCount(), 0u);

    // Every picture listed is a letter with a texture of its own; the blank comes on top.
    const int files = int(letters->LetterFiles().size());
    EXPECT_GT(files, 60);
    EXPECT_EQ(letters->GetTextureCount(), files);
    EXPECT_EQ(letters->GetLetterCount(), files + 1);
    for (char16_t c : std::u16string(u"0AZaz|\\%")) {
        SCOPED_TRACE(int(c));
        const TNewLetter* l = letters->GetLetter(c);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->FCode, c);
        EXPECT_GT(l->FWidth, 0);
        EXPECT_EQ(l->FOffsetY, 0);
    }
    const TNewLetter* blank = letters->GetLetter(u' ');
    EXPECT_EQ(blank->FWidth, letters->GetLetter(u'l')->FWidth);
    const float h = letters->GetLetter(u'A')->FHeight;
    EXPECT_EQ(letters->GetLineHeight(), std::ceil(h / 2) * 2);
    // The list's name is not left behind for the next font that reads a list.
    EXPECT_EQ(Db->FindObject("LetterList"), nullptr);
}

}  // namespace
