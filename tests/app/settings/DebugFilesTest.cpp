/*
 * Checks two debug writers: a numbered line log saved through a global container, and a collector
 * of texts that the dictionary does not know. The fixture points the user data folder at a
 * temporary one, swaps in headless dialogs that record what was shown, and creates the flags the
 * collector looks at. The tests build the writers with XalNew, drive them, then compare the file
 * on disk and the recorded dialogs. Both writers report a failed write by a dialog with the same
 * wording and let the caller go on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings/DebugInfoInFile.h"
#include "app/settings/DebugInfoInFileContainer.h"
#include "app/settings/GraphicSettingsStore.h"
#include "app/settings/NotTexteTraduitAnalysor.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBBase.h"
#include "qdl/model/XALBObjects.h"

namespace {

class DebugFiles : public ::testing::Test {
protected:
    // The flags are freed here, before the members are destroyed, so the temporary folder and the
    // environment setting still stand at that moment.
    void TearDown() override { XalFreeAndNil(Flags); }
    static std::string Read(const std::string& path) {
        std::string text;
        // The result is not looked at, so a failed read shows up only in the caller's comparison
        // of the text.
        platform::ReadWholeFile(path, text);
        return text;
    }
    TTempFolder Home;
    // Must stay declared after Home: members are built in declaration order and this one uses its
    // path.
    TScopedEnv Data{"XDG_DATA_HOME", Home / "data"};
    platform::TScopedDialogs Dialogs;
    TCFFlags* Flags = XalNew<TCFFlags>();
};

TEST_F(DebugFiles, TheProgramsFileSavesItsNumberedHeaderTheSameEachTime) {
    auto* files = XalNew<TDebugFileKardun>();
    // Constructing the container makes it the global one, and freeing it below sets the global
    // back to null.
    ASSERT_EQ(DebugFileKardun(), files);
    ASSERT_EQ(files->Files().size(), 1u);
    const std::string dashes(78, '-');
    // Line numbers start at 0, so the header takes 0 to 2 and the first added line becomes 3. The
    // last line ends with CR LF too.
    const std::string expected = "0 : " + dashes + "\r\n1 : - XalXFile -\r\n2 : " + dashes + "\r\n";
    // Saving does not create this folder itself, as the next test shows.
    ASSERT_TRUE(platform::CreateFolders(platform::UserDataFolder() + "TaskHistory"));
    SaveDebugFiles();
    const std::string path = platform::UserDataFolder() + "TaskHistory/DebugXalXFile.txt";
    EXPECT_EQ(Read(path), expected);
    // The second save replaces the file; appending would double the header.
    SaveDebugFiles();
    EXPECT_EQ(Read(path), expected);
    EXPECT_TRUE(Dialogs.Headless.Shown().empty());

    files->FXalXFile->AddLine("mesh");
    // A disabled file drops added lines, so "3 : mesh" stays the last one.
    files->FXalXFile->FEnabled = false;
    files->FXalXFile->AddLine("ignored");
    EXPECT_EQ(files->FXalXFile->Lines().back(), "3 : mesh");
    XalFree(files);
    EXPECT_EQ(DebugFileKardun(), nullptr);
    SaveDebugFiles();  // no container: nothing
}

TEST_F(DebugFiles, AMissingFolderGivesTheErrorMessageAndTheProgramGoesOn) {
    auto* files = XalNew<TDebugFileKardun>();
    files->SaveAll();
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Headless.Last().Text,
              "Erreur d\"ecriture du fichier : " + platform::UserDataFolder() + "TaskHistory/DebugXalXFile.txt");
    EXPECT_FALSE(platform::FolderExists(platform::UserDataFolder() + "TaskHistory"));
    XalFree(files);
}

TEST_F(DebugFiles, UntranslatedTextsAreWrittenOnceAndOnlyWithTheSwitch) {
    auto* dico = XalNew<TNewDicoEtranger>();
    auto* words = XalNew<TXalDico>();
    auto* value = XalNew<TXALBString>();
    words->Add("Bonjour", value);
    words->AdoptItem(value);  // a loaded dictionary's values are its own
    dico->SetDicoTraduction(words);
    auto* analysor = XalNew<TNotTexteTraduitAnalysor>();
    analysor->SetDictionary(dico);
    const std::string out = TNotTexteTraduitAnalysor::OutputFile();

    // With the flag off nothing is collected: even the list is not created.
    analysor->Report("Salut");
    EXPECT_EQ(analysor->List(), nullptr);
    EXPECT_FALSE(platform::FileExists(out));

    Flags->FDetectNotTexteTraduit = true;
    analysor->Report("Salut");
    analysor->Report("SALUT");
    analysor->Report("Bonjour");
    analysor->Report("Au \"revoir\"");
    ASSERT_NE(analysor->List(), nullptr);
    // Four reports leave two entries: "SALUT" equals "Salut" without regard to case, and "Bonjour"
    // is in the dictionary. The spelling that came first is kept.
    ASSERT_EQ(analysor->List()->GetCount(), 2);
    // The text reported last comes first, so the list is not in order of arrival.
    EXPECT_EQ(analysor->List()->GetString(0), "Au \"revoir\"");
    EXPECT_EQ(analysor->List()->GetString(1), "Salut");
    const std::string text = Read(out);
    EXPECT_NE(text.find("\"Salut\""), std::string::npos) << text;
    // A quote inside a string is written as two quotes, which lets the parser tell it from the
    // closing one.
    EXPECT_NE(text.find("\"Au \"\"revoir\"\"\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Bonjour"), std::string::npos) << text;
    // The file is data the program can read back (into the program's database): the same
    // strings, in order.
    auto* db = XalNew<TQDLDatabase>();
    std::string why;
    auto* back = static_cast<TNewStringList*>(FirstObjectOfText(text, TNewStringList::StaticClass(), &why));
    ASSERT_NE(back, nullptr) << why;
    ASSERT_EQ(back->GetCount(), 2);
    EXPECT_EQ(back->GetString(0), "Au \"revoir\"");
    EXPECT_EQ(back->GetString(1), "Salut");
    XalFree(back);
    XalFree(analysor);
    XalFree(dico);
    XalFree(db);
}

// A write the collector cannot make is told once, and the texts wait for the next one.
TEST_F(DebugFiles, TheCollectorTellsAFailedWriteOnceAndKeepsItsTexts) {
    // No dictionary is set, so the three texts below all count as untranslated.
    auto* analysor = XalNew<TNotTexteTraduitAnalysor>();
    Flags->FDetectNotTexteTraduit = true;
    const std::string out = TNotTexteTraduitAnalysor::OutputFile();
    ASSERT_TRUE(platform::CreateFolders(out));  // a folder where the file should go
    analysor->Report("Un");
    analysor->Report("Deux");
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "Erreur d\"ecriture du fichier : " + out);
    // The folder is empty, so it can be removed, and the path is free for the next write.
    std::filesystem::remove(out);
    analysor->Report("Trois");
    const std::string text = Read(out);
    // The third report writes the whole list, including the two texts held back by the failed
    // writes.
    for (const char* t : {"\"Un\"", "\"Deux\"", "\"Trois\""}) EXPECT_NE(text.find(t), std::string::npos) << t;
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 1u);
    XalFree(analysor);
}

}  // namespace
