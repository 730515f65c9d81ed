// The demo font of the data tree (a copy), loaded as the game loads it: its letter list, one texture per
// letter picture, the blank made from "l", and lines as high as the pictures rounded to even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
#include "ui/frames/IFControl.h"
#include "ui/text/GraphicCaracTextBox.h"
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
        for (const char* screen : {"Intro", "Loading", "OutGame"}) {
            std::filesystem::create_directories(root + "DataLight/Interface2D/" + screen);
            std::filesystem::copy(std::string(src) + "/data/Kardun/DataLight/Interface2D/" + screen,
                                  root + "DataLight/Interface2D/" + screen, std::filesystem::copy_options::recursive);
        }
        Dm = TDirectoryManager::CreateOnRoot(root);
        Db = XalNew<TQDLDatabase>();
        Parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
        Manager = TTextureGrouperManager::Global();
        Handler = XalNew<TCompTextureGrouperHandler>();
        Dico = XalNew<TDXSurfaceForTextureImDico>();
    }
    void TearDown() override {
        // As the program releases what a load made: an object another owns goes with its owner.
        ReleaseQDLObjects(Loaded);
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

// The text boxes of a definition's tree, its own and its children's.
void CollectTextBoxes(TIFControl* c, std::vector<TGraphicCaracTextBox*>& out) {
    if (!c) return;
    if (auto* look = dynamic_cast<TIFGraphicModel_Panel*>(c->GraphicModel))
        if (auto* t = dynamic_cast<TGraphicCaracTextBox*>(look->GraphicCaracAutoBuild)) out.push_back(t);
    for (int i = 0; c->IFControlList && i < c->IFControlList->GetCount(); ++i)
        CollectTextBoxes(dynamic_cast<TIFControl*>(c->IFControlList->GetItem(i)), out);
}

// The intro, loading and menu screens' sentences, laid out in the demo font at their boxes'
// widths: lines break between words only ("combat gam" / "e" did), and every line fits the box.
TEST_F(DemoFontTest, TheScreensSentencesBreakBetweenWordsAndFitTheirBoxes) {
    int sentences = 0;
    for (const char* file : {"DataLight\\Interface2D\\Intro\\MainFrame.qdl", "DataLight\\Interface2D\\Loading\\MainFrame.qdl",
                             "DataLight\\Interface2D\\OutGame\\MainFrame.qdl"}) {
        SCOPED_TRACE(file);
        // Collected as the program's modules collect a load: every object the file made.
        TObjectVector objects;
        TQDLDatabase_Load::Global()->LoadFilesCollect(file, false, &objects);
        Loaded.insert(Loaded.end(), objects.begin(), objects.end());
        std::vector<TGraphicCaracTextBox*> boxes;
        for (TSuperXalObject* o : objects)
            if (auto* frame = dynamic_cast<TIFNewFrame*>(o)) CollectTextBoxes(frame->IFControl, boxes);
        ASSERT_FALSE(boxes.empty());
        for (TGraphicCaracTextBox* box : boxes) {
            const std::u16string text(box->Caption.begin(), box->Caption.end());
            if (text.find(u' ') == std::u16string::npos) continue;  // the bands of "=" are no sentence
            SCOPED_TRACE(box->Caption);
            ++sentences;
            ASSERT_NE(box->Font, nullptr);
            const TLetterContainer* letters = box->Font->GetLetterContainer();
            ASSERT_NE(letters, nullptr);
            int lines = 0;
            for (size_t start = 0; start < text.size(); ++lines) {
                TTextLine line;
                line.WidthInPixels = box->SizeX;
                line.TextFormatProperties = box->TextFormatProperties;
                const size_t next = line.BuildLine(text, start, *letters);
                ASSERT_GT(next, start);
                EXPECT_TRUE(next == text.size() || text[next - 1] == u' ')
                    << "a break inside a word, before \"" << box->Caption.substr(next) << "\"";
                start = next;
            }
            EXPECT_LE(float(lines) * letters->GetLineHeight(), box->SizeY);
        }
    }
    EXPECT_GE(sentences, 4);
}

}  // namespace
