/*
 * Saves objects through the QDL saver into a temporary folder and checks the files, the backups,
 * the kept comments and what the user is told on failure. A test loads objects from QDL text into
 * FDb, lists them or names their namespace, saves, and reads the files back; some then call Reset
 * and load the result again. A namespace save first rotates the backups of the files it will
 * rewrite, then writes one file per group. Dialog answers are scripted and shown texts collected,
 * so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"
#include "qdl/save/QDLKeptComments.h"
#include "qdl/save/SaveFixture.h"

namespace fs = std::filesystem;

namespace {

class TSaveFileThing : public TSuperXalObject {
    XAL_CLASS(TSaveFileThing, TSuperXalObject)
public:
    // The child belongs to this object and goes before the base class releases its own part. A
    // child that points to itself must therefore be unlinked before the object is freed.
    void ReleaseResources() override {
        XalFreeAndNil(FChild);
        TSuperXalObject::ReleaseResources();
    }
    int32_t FCount = 0;
    std::string FGroup;
    TSaveFileThing* FChild = nullptr;
};

}  // namespace

// Stands outside the unnamed namespace, whose class is still visible here, so its members can be
// defined at file scope.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSaveFileThing)
void TSaveFileThing::BindProperties(TPropertyBinder<TSaveFileThing>& b) {
    // These strings are the property names used in the QDL texts below and by GetOrdProp and
    // GetStrProp.
    b.prop("Count", &TSaveFileThing::FCount);
    b.prop("Group", &TSaveFileThing::FGroup);
    b.prop("Child", &TSaveFileThing::FChild).owned();
}

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. A file that cannot be read marks
// the test as failed, and the test goes on.
std::string ReadFile(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(p.string(), bytes)) << p;
    return bytes;
}
// A failed ASSERT leaves only this helper; the calling test continues.
void MakeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(platform::WriteWholeFile(p.string(), bytes)) << p;
}

// The binary side as a test sees it: answers from fields, records what it is asked.
class TFakeBinaryForms : public IIQDLSaveBinaryForms {
public:
    bool IsPacking() override { return Packing; }
    bool TextFilesRequired() override { return TextRequired; }
    bool IsDataPackMode() override { return DataPack; }
    // The image carries the object count, so a test can see from the bytes alone how many objects
    // reached it: two objects give "IMAGE:2".
    std::string BuildGeneratedImage(const std::string& fileName, TNewList* objects) override {
        if (Throw) throw std::runtime_error("no compressor");
        BuiltFor = fileName;
        return "IMAGE:" + std::to_string(objects->GetCount());
    }
    void WritePackedFile(const std::string& fileName, const std::string& image) override {
        PackedName = fileName;
        PackedImage = image;
    }
    // With these defaults text is required, so a test has to switch TextRequired off before the
    // binary side takes over a save.
    bool Packing = false, TextRequired = true, DataPack = false, Throw = false;
    std::string BuiltFor, PackedName, PackedImage;
};

class QDLSaveFilesTest : public SaveFixture {
protected:
    void SetUp() override {
        SetUpSave(TSaveFileThing::StaticClass());
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qdlsaveXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
    }
    void TearDown() override {
        TearDownSave();
        // The error_code overloads keep a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FDir, ec);
    }
    // The caller frees the list. The objects stay in the database and remain usable afterwards.
    TNewList* Objects(const std::vector<std::string>& names) {
        auto* l = XalNew<TNewList>();
        for (const auto& n : names) l->Add(FDb->FindObject(n));
        return l;
    }
    std::string P(const std::string& rel) const { return (FDir / rel).string(); }

    fs::path FDir;
};

TEST_F(QDLSaveFilesTest, SavedFileHoldsTheTextAndLoadsBack) {
    ASSERT_TRUE(Load("object A : TSaveFileThing Count = 1 end object B : TSaveFileThing Count = 2 end")) << FMessage;
    TNewList* list = Objects({"B", "A"});
    std::string text;
    // This text is the reference: both files must match it byte for byte, whether their folder
    // existed or not.
    FSaver->ObjectsToText(list, nullptr, text);
    // Missing folders are made; a read-only file is overwritten.
    MakeFile(P("deep/er/out.qdl"), "old");
    platform::SetReadOnly(P("deep/er/out.qdl"), true);
    EXPECT_TRUE(FSaver->SaveObjects(P("deep/er/out.qdl"), list));
    EXPECT_TRUE(FSaver->SaveObjects(P("new/folder/out.qdl"), list));
    XalFree(list);
    EXPECT_EQ(ReadFile(P("deep/er/out.qdl")), text);
    EXPECT_EQ(ReadFile(P("new/folder/out.qdl")), text);
    // 24 characters of heading, the two of the line end and an indent of two make 28.
    EXPECT_EQ(text.substr(0, 28), "object B: TSaveFileThing\r\n  ");

    TNewList* one = Objects({"A"});
    TXalMemoryStream* stream = FSaver->SaveToStream(one, nullptr);
    XalFree(one);
    EXPECT_EQ(stream->GetSize(), int64_t(std::string("object A: TSaveFileThing\r\n  Count = 1\r\nend\r\n").size()));
    // The stream comes back rewound, ready to be read from its start, and the caller releases it.
    EXPECT_EQ(stream->GetPosition(), 0);
    stream->Free();

    // The objects are loaded again from the saved file after Reset, so the counts below are the
    // ones that went through the disk.
    Reset();
    ASSERT_TRUE(Load(ReadFile(P("deep/er/out.qdl")))) << FMessage;
    EXPECT_EQ(GetOrdProp(FDb->FindObject("A"), "Count"), 1);
    EXPECT_EQ(GetOrdProp(FDb->FindObject("B"), "Count"), 2);
}

TEST_F(QDLSaveFilesTest, FailedSaveIsReportedToTheCaller) {
    ASSERT_TRUE(Load("object A : TSaveFileThing Count = 1 end")) << FMessage;
    MakeFile(P("plain"), "a file where a folder should be");
    fs::create_directories(P("locked"));
    fs::permissions(P("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write into a folder without write permission, so that case cannot fail as expected
    // and is skipped.
    const bool rootWritesAnyway = ::geteuid() == 0;
    struct TCase {
        const char* Name;
        std::string File;
    };
    const std::vector<TCase> cases = {
        {"parent is a file", P("plain/out.qdl")},
        {"read-only folder", P("locked/out.qdl")},
    };
    for (const auto& c : cases) {
        if (std::string(c.Name) == "read-only folder" && rootWritesAnyway) continue;
        // Drops the messages of the case before, so that exactly one text is expected each time.
        FDialogs.Headless.ClearShown();
        TNewList* list = Objects({"A"});
        EXPECT_FALSE(FSaver->SaveObjects(c.File, list)) << c.Name;
        XalFree(list);
        ASSERT_EQ(Texts().size(), 1u) << c.Name;
        // rfind with position 0 matches only at the start of the text, which makes it a prefix
        // test.
        EXPECT_EQ(Texts()[0].rfind("Impossible de sauvegarder le fichier [" + c.File + "].\r\n", 0), 0u) << Texts()[0];
        EXPECT_NE(Texts()[0].find("Cause : Inconnue."), std::string::npos) << Texts()[0];
        EXPECT_EQ(FSaver->LastSaveError(), Texts()[0]);
    }

    // An object that cannot be written fails the save with the exception named, and leaves
    // the file that was there untouched.
    MakeFile(P("kept.qdl"), "previous");
    auto* a = static_cast<TSaveFileThing*>(FDb->FindObject("A"));
    a->FChild = XalNew<TSaveFileThing>();
    // The child becomes its own child, a nesting with no end that the saver has to give up on with
    // EQDLSaveError.
    a->FChild->FChild = a->FChild;
    FDialogs.Headless.ClearShown();
    TNewList* list = Objects({"A"});
    EXPECT_FALSE(FSaver->SaveObjects(P("kept.qdl"), list));
    XalFree(list);
    // Cuts the loop before the objects are released, since ReleaseResources frees FChild.
    a->FChild->FChild = nullptr;
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("Une exception de type : [EQDLSaveError] avec le message : ["), std::string::npos) << Texts()[0];
    EXPECT_NE(Texts()[0].find("Cause : Le fichier existe en lecture ecriture."), std::string::npos) << Texts()[0];
    EXPECT_EQ(ReadFile(P("kept.qdl")), "previous");
    // Saving a null list counts as a success and clears the last error.
    EXPECT_TRUE(FSaver->SaveObjects(P("kept.qdl"), nullptr));
    EXPECT_EQ(FSaver->LastSaveError(), "");
}

// The fixture has already made the saver, so start-up must keep it and add only the dump helper.
// The second call must not disturb either of them.
TEST_F(QDLSaveFilesTest, StartUpMakesTheSaverAndItsDumpSwitchOnce) {
    EXPECT_EQ(TQDLDatabase_Save::Global(), FSaver);
    EXPECT_EQ(TQDLDatabase_SaveQDLBinTxtHelper::Global(), nullptr);
    CreateQDLTextSaveSingletons();
    CreateQDLTextSaveSingletons();
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(TQDLDatabase_Save::Global(), FSaver);
    EXPECT_EQ(FSaver->DumpHelper(), dump);
    // Freeing the helper also clears its global pointer, which leaves the next test with none.
    XalFree(dump);
    EXPECT_EQ(TQDLDatabase_SaveQDLBinTxtHelper::Global(), nullptr);
}

// The path keeps its own kind of separator, and a bare name gets a backslash. Only the last
// extension is replaced: orc.v2.qdl becomes orc.v2.qdlBin.
TEST_F(QDLSaveFilesTest, GeneratedBinaryPathSitsInZzGenBesideTheFile) {
    EXPECT_EQ(TQDLDatabase_Save::GeneratedBinaryPath("Data\\Units\\Orc.qdl"), "Data\\Units\\zzGen\\Orc.qdlBin");
    EXPECT_EQ(TQDLDatabase_Save::GeneratedBinaryPath("/data/units/orc.v2.qdl"), "/data/units/zzGen/orc.v2.qdlBin");
    EXPECT_EQ(TQDLDatabase_Save::GeneratedBinaryPath("Orc"), "zzGen\\Orc.qdlBin");
}

TEST_F(QDLSaveFilesTest, BinaryFormsTakeTheSaveWhenTextIsNotRequired) {
    ASSERT_TRUE(Load("object A : TSaveFileThing end object B : TSaveFileThing end")) << FMessage;
    TFakeBinaryForms forms;
    // The saver keeps a pointer to this local object, so it has to be reset before the test
    // returns.
    FSaver->SetBinaryForms(&forms);
    TNewList* list = Objects({"A", "B"});

    // Without required text the image is written under zzGen and no .qdl file appears.
    forms.TextRequired = false;
    EXPECT_TRUE(FSaver->SaveObjects(P("units/orc.qdl"), list));
    EXPECT_EQ(ReadFile(P("units/zzGen/orc.qdlBin")), "IMAGE:2");
    EXPECT_FALSE(fs::exists(P("units/orc.qdl")));

    // While packing, the image goes to WritePackedFile under the name of the text file, and
    // nothing is written to zzGen.
    forms.Packing = true;
    EXPECT_TRUE(FSaver->SaveObjects(P("units/elf.qdl"), list));
    EXPECT_EQ(forms.PackedName, P("units/elf.qdl"));
    EXPECT_EQ(forms.PackedImage, "IMAGE:2");
    EXPECT_FALSE(fs::exists(P("units/zzGen/elf.qdlBin")));

    // An exception from the binary side does not reach the caller: the save returns false and its
    // message ends up in LastSaveError.
    forms.Throw = true;
    EXPECT_FALSE(FSaver->SaveObjects(P("units/dwarf.qdl"), list));
    EXPECT_NE(FSaver->LastSaveError().find("no compressor"), std::string::npos);

    XalFree(list);
    FSaver->SetBinaryForms(nullptr);
}

// Each rewritten file moves one folder on: current to BAK, BAK to BAK2 and so on up to BAK5, whose
// old content is dropped. The gap at BAK3 moves as well, so "a 2" arrives in BAK3, "a 4" in BAK5,
// and BAK4 ends up empty. b.qdl has only a current file and a read-only BAK5 copy, and that copy
// must go although nothing replaces it.
TEST_F(QDLSaveFilesTest, BackupsRotateOnlyTheRewrittenFilesKeepingTheirPaths) {
    MakeFile(P("a.qdl"), "a now");
    MakeFile(P("sub/b.qdl"), "b now");
    MakeFile(P("other.qdl"), "other now");
    MakeFile(P("NOCVS/BAK/a.qdl"), "a 1");
    MakeFile(P("NOCVS/BAK2/a.qdl"), "a 2");
    MakeFile(P("NOCVS/BAK4/a.qdl"), "a 4");
    MakeFile(P("NOCVS/BAK5/a.qdl"), "a 5");
    MakeFile(P("NOCVS/BAK5/sub/b.qdl"), "b 5");
    MakeFile(P("NOCVS/BAK5/other.qdl"), "other 5");
    platform::SetReadOnly(P("NOCVS/BAK5/sub/b.qdl"), true);

    std::string messages;
    EXPECT_TRUE(FSaver->RotateBackups(FDir.string(), {"a.qdl", "sub/b.qdl"}, messages)) << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK/a.qdl")), "a now");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK2/a.qdl")), "a 1");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK3/a.qdl")), "a 2");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK5/a.qdl")), "a 4");
    EXPECT_FALSE(fs::exists(P("NOCVS/BAK4/a.qdl")));
    EXPECT_EQ(ReadFile(P("NOCVS/BAK/sub/b.qdl")), "b now");
    EXPECT_FALSE(fs::exists(P("NOCVS/BAK5/sub/b.qdl")));
    // The current files stay until they are rewritten; files not rewritten are left alone.
    EXPECT_EQ(ReadFile(P("a.qdl")), "a now");
    EXPECT_FALSE(fs::exists(P("NOCVS/BAK/other.qdl")));
    EXPECT_EQ(ReadFile(P("NOCVS/BAK5/other.qdl")), "other 5");

    // A step that fails is named, and the others still run.
    MakeFile(P("NOCVS/BAK4/a.qdl"), "a 4 again");
    // With a file in place of the BAK5 folder, the step from BAK4 cannot work. The step from BAK3
    // still does and puts "a 2" over "a 4 again".
    fs::remove_all(P("NOCVS/BAK5"));
    MakeFile(P("NOCVS/BAK5"), "a file where the folder should be");
    EXPECT_FALSE(FSaver->RotateBackups(FDir.string(), {"a.qdl"}, messages));
    EXPECT_EQ(messages, "Une erreur s'est produit pendant le deplacement des fichiers de " + FDir.string() +
                            "\\NOCVS\\BAK4 vers " + FDir.string() + "\\NOCVS\\BAK5\r\n");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK4/a.qdl")), "a 2");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK/a.qdl")), "a now");
}

TEST_F(QDLSaveFilesTest, NamespaceIsSavedOneFilePerGroup) {
    // g1 and G1 differ only in case and share one file. D has the group g1 too but lies in another
    // namespace, so it must stay out of that file.
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Ns\n"
                     "object A : TSaveFileThing Count = 1 Group = 'g1' end\n"
                     "object B : TSaveFileThing Count = 2 Group = 'G1' end\n"
                     "object C : TSaveFileThing Count = 3 Group = 'g2' end\n"
                     "NAMESPACE PUBLIC Elsewhere\n"
                     "object D : TSaveFileThing Count = 4 Group = 'g1' end"))
        << FMessage;
    MakeFile(P("NOCVS/BAK5/g1.qdl"), "oldest");
    platform::SetReadOnly(P("NOCVS/BAK5/g1.qdl"), true);
    MakeFile(P("g1.qdl"), "g1 before");
    // Names the file an object goes to; the saver adds the extension and the folder.
    auto group = [](TSuperXalObject* o, const std::string&) { return GetStrProp(o, "Group"); };
    auto* written = XalNew<TNewList>();
    EXPECT_TRUE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", written, "qdl", group));
    // A, B and C are collected over both files, not only those of the last one.
    EXPECT_EQ(written->GetCount(), 3);
    XalFree(written);

    const auto g1 = SplitCRLF(ReadFile(P("g1.qdl")));
    // Descending order of the database names.
    ASSERT_EQ(g1.size(), 8u);
    EXPECT_EQ(g1[0], "object Ns/B: TSaveFileThing");
    EXPECT_EQ(g1[4], "object Ns/A: TSaveFileThing");
    EXPECT_EQ(SplitCRLF(ReadFile(P("g2.qdl")))[0], "object Ns/C: TSaveFileThing");
    EXPECT_EQ(ReadFile(P("NOCVS/BAK/g1.qdl")), "g1 before");
    EXPECT_FALSE(fs::exists(P("NOCVS/BAK5/g1.qdl")));
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 3);  // g1, g2, NOCVS

    // The whole namespace in one file.
    EXPECT_TRUE(FSaver->SaveNamespace(P("all.qdl"), "Ns"));
    Reset();
    ASSERT_TRUE(Load(ReadFile(P("all.qdl")))) << FMessage;
    for (const char* n : {"Ns/A", "Ns/B", "Ns/C"}) EXPECT_NE(FDb->FindObject(n), nullptr) << n;
    EXPECT_EQ(FDb->FindObject("Elsewhere/D"), nullptr);
}

// Saving again over a file written by hand keeps its comments: the top of the file, and the
// lines before each object still saved, whatever order the saver writes the objects in.
TEST(QDLKeptComments, CommentsOfThePreviousTextGoBackAboveTheirObjects) {
    struct Case {
        const char* Name;
        const char* Previous;
        const char* Saved;
        const char* Expected;
    };
    // In the second case the lines before the first object count as the head of the file, so they
    // stay on top although A moves below B. "object b" still matches the saved "object B", because
    // case is ignored. In the third case the comment above the vanished Old is dropped, and the
    // head survives without its namespace line.
    const Case cases[] = {
        {"no previous comment: the saved text as it is", "object A : T end\n", "object A: T\r\nend\r\n",
         "object A: T\r\nend\r\n"},
        {"header and per-object comments, objects reordered, line ends of the saved text",
         "// Head 1\n// Head 2\nobject A : T X = 1 end\n\n// about B\n{ a brace\n  comment }\nobject b : T end\n",
         "object B: T\r\nend\r\nobject A: T\r\n  X = 2\r\nend\r\n",
         "// Head 1\r\n// Head 2\r\n// about B\r\n{ a brace\r\n  comment }\r\nobject B: T\r\nend\r\n"
         "object A: T\r\n  X = 2\r\nend\r\n"},
        {"the comment of an object no longer saved goes; a header before a namespace line stays",
         "// Head\nNAMESPACE PUBLIC Ns\n// gone\nobject Ns/Old : T end\n// kept\nobject Ns/New : T end\n",
         "object Ns/New: T\r\nend\r\n", "// Head\r\n// kept\r\nobject Ns/New: T\r\nend\r\n"},
        {"nested objects take no comment", "// on A\nobject A : T C = object : U end end\n",
         "object A: T\r\n  C = object: U\r\n  end\r\nend\r\n",
         "// on A\r\nobject A: T\r\n  C = object: U\r\n  end\r\nend\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(QDLTextWithKeptComments(c.Previous, c.Saved), c.Expected) << c.Name;
}

TEST_F(QDLSaveFilesTest, SavingANamespaceAgainKeepsTheHandWrittenComments) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Ns\n"
                     "object A : TSaveFileThing Count = 1 Group = 'g' end\n"
                     "object B : TSaveFileThing Count = 2 Group = 'g' end"))
        << FMessage;
    // The saver writes B before A, so the order changes: the two head lines stay first and the
    // comment on B moves up with its object.
    const std::string hand = "// The placed objects of the map.\n// Second line.\nobject Ns/A : TSaveFileThing\n"
                             "  Count = 1\nend\n// B, east.\nobject Ns/B : TSaveFileThing Count = 2 end\n";
    MakeFile(P("g.qdl"), hand);
    auto group = [](TSuperXalObject* o, const std::string&) { return GetStrProp(o, "Group"); };
    EXPECT_TRUE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", nullptr, "qdl", group));
    const auto lines = SplitCRLF(ReadFile(P("g.qdl")));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "// The placed objects of the map.");
    EXPECT_EQ(lines[1], "// Second line.");
    EXPECT_EQ(lines[2], "// B, east.");
    EXPECT_EQ(lines[3], "object Ns/B: TSaveFileThing");
    // The backup holds the hand-written bytes unchanged, with their plain line feeds and their
    // order.
    EXPECT_EQ(ReadFile(P("NOCVS/BAK/g.qdl")), hand);
    // Saved a second time, the comments are not doubled.
    const std::string once = ReadFile(P("g.qdl"));
    EXPECT_TRUE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", nullptr, "qdl", group));
    EXPECT_EQ(ReadFile(P("g.qdl")), once);
    // The kept comments must also leave a file that the loader accepts.
    Reset();
    ASSERT_TRUE(Load(once)) << FMessage;
    EXPECT_EQ(GetOrdProp(FDb->FindObject("Ns/B"), "Count"), 2);
}

TEST_F(QDLSaveFilesTest, FailedRotationAsksBeforeSaving) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Ns object A : TSaveFileThing Group = 'g' end")) << FMessage;
    // A file in BAK4 gives the rotation something to move, and the plain file named BAK5 makes
    // that move fail.
    MakeFile(P("NOCVS/BAK4/g.qdl"), "four");
    MakeFile(P("NOCVS/BAK5"), "a file where the folder should be");
    auto group = [](TSuperXalObject* o, const std::string&) { return GetStrProp(o, "Group"); };

    // No stops the save before anything is written; the question follows the rotation message in
    // the same dialog.
    FDialogs.Headless.Script({platform::TDialogAnswer::No});
    EXPECT_FALSE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", nullptr, "qdl", group));
    EXPECT_FALSE(fs::exists(P("g.qdl")));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("NOCVS\\BAK4 vers "), std::string::npos) << Texts()[0];
    EXPECT_NE(Texts()[0].find("Voulez vous tout de meme continuer?"), std::string::npos);

    // Yes goes on to write the file although its backups could not all be moved.
    FDialogs.Headless.Script({platform::TDialogAnswer::Yes});
    EXPECT_TRUE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", nullptr, "qdl", group));
    EXPECT_TRUE(fs::exists(P("g.qdl")));

    // A group that would leave the folder is refused; the others are still saved.
    fs::remove(P("NOCVS/BAK5"));
    auto escaping = [](TSuperXalObject*, const std::string&) { return std::string("../outside"); };
    EXPECT_FALSE(FSaver->SaveNamespaceByFile(FDir.string(), "Ns", nullptr, "qdl", escaping));
    EXPECT_FALSE(fs::exists(FDir.parent_path() / "outside.qdl"));
}

// SaveNamespace writes full names such as Ns/A. Here the namespace Zone is passed along, and
// Zone/A is written as plain A.
TEST_F(QDLSaveFilesTest, BinTxtDumpWritesNamesRelativeToItsNamespace) {
    ASSERT_TRUE(Load("NAMESPACE PUBLIC Zone object A : TSaveFileThing Count = 2 end")) << FMessage;
    TNewList* list = Objects({"Zone/A"});
    auto* instance = XalNew<TQDLLoadInstance>();
    EXPECT_TRUE(FSaver->WriteBinTxtDump(P("zzGen/a.qdlBinTxt"), list, "Zone", instance));
    // The dump switch is off again once the call returns.
    EXPECT_FALSE(FSaver->DumpHelper()->IsActive());
    XalFree(instance);
    EXPECT_EQ(ReadFile(P("zzGen/a.qdlBinTxt")), "object A: TSaveFileThing\r\n  Count = 2\r\nend\r\n");
    XalFree(list);
}

}  // namespace
