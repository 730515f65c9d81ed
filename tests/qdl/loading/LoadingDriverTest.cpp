// The loading driver over a temp data tree: files and masks in and out of load transactions,
// parse errors, texts and streams, namespaces, and the data-pack switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/object/XalException.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoaderQDL.h"

namespace {

// Drives the loader over small object texts in a temp tree and checks what gets registered, linked
// and notified, and when. SetUp writes A, B and C, whose references form a ring over two files;
// the tests load them by mask, by name or under a namespace, and others from strings and a stream.
// XalLoaded adds a line to gLog with the text of the linked object, so one comparison of gLog
// checks both order and resolved references. Loaded objects end up in FSeen, which TearDown frees.
// The last test works without the fixture and drives the pack switch with a fake pack.
std::vector<std::string> gLog;

class TDriverThing : public TSuperXalObject {
    XAL_CLASS(TDriverThing, TSuperXalObject)
public:
    // The arrow appears only if FOther is already set, so "loaded a -> b" proves that the
    // reference was resolved before the notification, while a bare "loaded c" means it was still
    // null.
    void XalLoaded() override { gLog.push_back("loaded " + FText + (FOther ? " -> " + FOther->FText : std::string())); }
    std::string FText;
    TDriverThing* FOther = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDriverThing)
void TDriverThing::BindProperties(TPropertyBinder<TDriverThing>& b) {
    // These are the names the object texts use: Text = 'a' fills FText, and Other = B fills FOther
    // with the object registered as B.
    b.prop("Text", &TDriverThing::FText);
    b.prop("Other", &TDriverThing::FOther);
}

namespace {

class LoadingDriverTest : public QDLLoadFixture {
protected:
    // gLog is global and outlives a test, so it is emptied here; otherwise the exact comparisons
    // would see lines of an earlier test.
    void SetUp() override {
        SetUpLoad(TDriverThing::StaticClass());
        gLog.clear();
        FRoot = FTemp.Path + "/Kardun/";
        // A refers forward to the second file; the second file's last object refers back.
        Write("Data/Units/a.qdl", "object A : TDriverThing Text = 'a' Other = B end\n");
        // The upper-case file name makes the tests that ask for B.qdl, and the *.qdl mask, depend
        // on matching without regard to case.
        Write("Data/Units/B.QDL", "object B : TDriverThing Text = 'b' Other = C end\n"
                                  "object C : TDriverThing Text = 'c' Other = A end\n");
        // Lies in the same folder to show that the mask leaves other extensions out: two jobs are
        // queued below, not three.
        Write("Data/Units/notes.txt", "not data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        FLoad = TQDLDatabase_Load::Global();
    }
    void TearDown() override {
        // Every object the loads made: those the callbacks saw and those still registered.
        TNewList* all = FDb->ListAllObjects();
        // FSeen is a set, so an object that a callback saw and that is still registered is freed
        // once, not twice.
        for (int i = 0; i < all->GetCount(); ++i) FSeen.insert(all->GetItem(i));
        XalFree(all);
        for (TSuperXalObject* o : FSeen) XalFree(o);
        XalFree(FDm);
        TearDownLoad();
    }
    // Creates the folder part of the path first, then drops the folder cache so that the next
    // lookup sees the new or changed file. A failed ASSERT leaves this helper only, not the test
    // that called it.
    void Write(const std::string& rel, const std::string& text) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(p, text));
        platform::ClearFolderCache();
    }
    // The callback keeps a pointer to the fixture and must not be called after it is gone. Passing
    // it to a load is how the test learns of objects for which it has no name.
    TQDLLoadCallback Collect() {
        return [this](TSuperXalObject* o) { FSeen.insert(o); };
    }
    // Gives null both for a name that is not registered and for an object of another class.
    TDriverThing* Thing(const std::string& name) { return dynamic_cast<TDriverThing*>(FDb->FindObject(name)); }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TQDLDatabase_Load* FLoad = nullptr;
    std::set<TSuperXalObject*> FSeen;
};

TEST_F(LoadingDriverTest, CrossFileAndForwardReferencesResolveBeforeAnyNotification) {
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "one mask outside a transaction");
        gLog.clear();
        TObjectVector result;
        TQDLTransactionManager* tm = TQDLTransactionManager::Global();
        if (inTransaction) tm->BeginTransaction();
        // The mask's case differs from the folders' and from one file's extension.
        FLoad->LoadFilesCollect("data\\UNITS\\*.qdl", false, &result, Collect());
        if (inTransaction) {
            // Parsed and registered, but nothing resolved or notified before the end.
            EXPECT_EQ(tm->QueuedJobCount(), 2);
            // An ASSERT, because the next line goes through the pointer.
            ASSERT_NE(Thing("A"), nullptr);
            EXPECT_EQ(Thing("A")->FOther, nullptr);
            EXPECT_TRUE(gLog.empty());
            tm->EndTransaction();
            EXPECT_EQ(tm->QueuedJobCount(), 0);
        } else {
            // Outside a transaction the result list is complete when the call returns: the objects
            // of a.qdl first, then those of B.QDL in their order in the file.
            EXPECT_EQ(result, (TObjectVector{Thing("A"), Thing("B"), Thing("C")}));
        }
        // A is notified first and yet already points to B from the later file, and C points back
        // to A. Both hold only if all references are resolved before the first notification.
        EXPECT_EQ(gLog, (std::vector<std::string>{"loaded a -> b", "loaded b -> c", "loaded c -> a"}));
        EXPECT_EQ(FSeen, (std::set<TSuperXalObject*>{Thing("A"), Thing("B"), Thing("C")}));
        EXPECT_TRUE(FDialogs.Headless.Shown().empty());
        for (TSuperXalObject* o : FSeen) XalFree(o);
        // The set must be emptied along with the objects, or TearDown would free them a second
        // time. The second pass also needs the names A, B and C to be free again.
        FSeen.clear();
    }
}

TEST_F(LoadingDriverTest, NestedTransactionsRunTheirJobsAndReleaseHeldObjectsAtTheOutermostEnd) {
    TQDLTransactionManager* tm = TQDLTransactionManager::Global();
    TSuperXalObject* held = XalNew<TDriverThing>();
    // The spy is attached before the object is handed over, since the pointer may not be used once
    // the object is released.
    TXalReleaseSpy spy(held);
    {
        TQDLTransactionScope outer;
        {
            TQDLTransactionScope inner;
            tm->ReleaseAfterTransaction(held);
            // The first object of the file is returned at once, even inside a transaction, though
            // its references are still open.
            TSuperXalObject* first = FLoad->DoLoadFileObjects("Data\\Units\\B.qdl", false);
            EXPECT_EQ(first, Thing("B"));
        }
        EXPECT_FALSE(spy.Released());
        EXPECT_TRUE(gLog.empty());
        // The inner scope has already ended here; its end neither resolves references nor notifies
        // while the outer level is open.
        EXPECT_EQ(Thing("C")->FOther, nullptr);
        FLoad->LoadFile("Data\\Units\\a.qdl");
    }
    EXPECT_TRUE(spy.Released());
    // The jobs run in the order of the load calls, so B.qdl comes before a.qdl this time. C still
    // finds A, which was parsed after it, because resolving waits for the outermost end.
    EXPECT_EQ(gLog, (std::vector<std::string>{"loaded b -> c", "loaded c -> a", "loaded a -> b"}));
    // Outside a transaction a held object goes at once.
    TSuperXalObject* now = XalNew<TDriverThing>();
    TXalReleaseSpy nowSpy(now);
    tm->ReleaseAfterTransaction(now);
    EXPECT_TRUE(nowSpy.Released());
}

TEST_F(LoadingDriverTest, LeavingATransactionThroughAnErrorRunsNoQueuedJob) {
    TQDLTransactionManager* tm = TQDLTransactionManager::Global();
    TSuperXalObject* held = XalNew<TDriverThing>();
    TXalReleaseSpy spy(held);
    try {
        TQDLTransactionScope scope;
        tm->ReleaseAfterTransaction(held);
        FLoad->LoadFile("Data\\Units\\a.qdl");
        // Thrown while the scope is open, so the scope ends through stack unwinding and not by
        // reaching its closing brace.
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    // The queued notifications went with the error; what the level held is released.
    EXPECT_TRUE(gLog.empty());
    EXPECT_TRUE(spy.Released());
}

// Answers Retry once after mending the file, as a user who fixed it meanwhile.
class TMendingDialogs : public platform::THeadlessDialogs {
public:
    // Used at most once: Show clears it after the first call, so another failure would be answered
    // with Ignore and the retries come to an end.
    std::function<void()> Mend;
    platform::TDialogAnswer Show(const platform::TDialogRequest& r) override {
        // Called for its record of the request, which Shown() counts later; the answer it returns
        // is dropped.
        platform::THeadlessDialogs::Show(r);
        if (!Mend) return platform::TDialogAnswer::Ignore;
        Mend();
        Mend = nullptr;
        return platform::TDialogAnswer::Retry;
    }
};

TEST_F(LoadingDriverTest, AParseErrorIsShownWithItsPlaceAndTheAnswerDecides) {
    const std::string bad = "object Bad : TDriverThing Text = end\n";
    Write("Data/Bad.qdl", bad);
    // Ignore: nothing loaded, nothing returned, the result list untouched.
    TObjectVector result;
    // Two answers, one for each of the two loads that follow.
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore, platform::TDialogAnswer::Ignore});
    EXPECT_EQ(FLoad->DoLoadFileObjects("Data\\Bad.qdl", false), nullptr);
    FLoad->LoadFile("Data\\Bad.qdl", &result);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(Thing("Bad"), nullptr);
    ASSERT_EQ(FDialogs.Headless.Shown().size(), 2u);
    const platform::TDialogRequest& shown = FDialogs.Headless.Last();
    EXPECT_EQ(shown.Buttons, platform::TDialogButtons::AbortRetryIgnore);
    // The expected text stops after the line number, so the column is left open.
    const std::string head = "Erreur de parse sur le fichier \"" + FRoot + "Data/Bad.qdl\" en (1, ";
    EXPECT_EQ(shown.Text.substr(0, head.size()), head);
    EXPECT_NE(shown.Text.find(")\n\rMessage d'erreur : \""), std::string::npos);

    // Abort: a quit that ends the process with a failure status.
    FDialogs.Headless.Script({platform::TDialogAnswer::Abort});
    try {
        FLoad->LoadFile("Data\\Bad.qdl");
        FAIL() << "Abort must end the program";
    } catch (const EQuitGame& e) {
        EXPECT_TRUE(e.IsFailure());
        EXPECT_EQ(e.ExitStatus(), 1);
    }

    // Retry with nobody to mend the file gives up once the same text fails again.
    FDialogs.Headless.ClearShown();
    FDialogs.Headless.SetPolicyAnswer(platform::TDialogAnswer::Retry);
    EXPECT_EQ(FLoad->DoLoadFileObjects("Data\\Bad.qdl", false), nullptr);
    // A single dialog, although the standing answer is Retry: the second failure on unchanged text
    // ends the load without asking again.
    EXPECT_EQ(FDialogs.Headless.Shown().size(), 1u);
    FDialogs.Headless.ClearPolicyAnswer();

    // Retry reads the file again.
    TMendingDialogs mending;
    mending.SetQuiet(true);
    // Write also clears the folder cache, so the retry meets the mended text.
    mending.Mend = [&] { Write("Data/Bad.qdl", "object Bad : TDriverThing Text = 'mended' end\n"); };
    platform::SetDialogService(&mending);
    TSuperXalObject* first = FLoad->DoLoadFileObjects("Data\\Bad.qdl", false);
    // The former service goes back before any check that could leave the test early; otherwise the
    // global service would point to a local object that no longer exists.
    platform::SetDialogService(&FDialogs.Headless);
    EXPECT_EQ(mending.Shown().size(), 1u);
    ASSERT_NE(Thing("Bad"), nullptr);
    EXPECT_EQ(Thing("Bad")->FText, "mended");
    EXPECT_EQ(first, Thing("Bad"));
}

TEST_F(LoadingDriverTest, AMissingFileRaisesARecoverableError) {
    EXPECT_THROW(FLoad->LoadFile("Data\\Units\\Absent.qdl"), EDataFileNotFound);
    // A path that climbs out of the data root gets the same error as a file that is absent.
    EXPECT_THROW(FLoad->LoadFile("..\\secret.qdl"), EDataFileNotFound);
    TQDLTransactionScope t;
    EXPECT_THROW(FLoad->LoadFile("Data\\Units\\Absent.qdl"), EXalError);
    // The error comes from the call itself, not from the end of the transaction, and the failed
    // load leaves no job behind.
    EXPECT_EQ(TQDLTransactionManager::Global()->QueuedJobCount(), 0);
}

TEST_F(LoadingDriverTest, TextsAndStreamsLoadAtOnceAndFailSilently) {
    // Empty text and broken text both give null. Unlike a parse error in a file they raise no
    // dialog, which the last check of this test confirms.
    EXPECT_EQ(FLoad->LoadObjectFromString(""), nullptr);
    EXPECT_EQ(FLoad->LoadObjectFromString("object : TDriverThing Text = "), nullptr);
    // Named objects come after the anonymous ones.
    TSuperXalObject* first = FLoad->LoadObjectFromString(
        "object N : TDriverThing Text = 'n' Other = M end object : TDriverThing Text = 'anon' end "
        "object M : TDriverThing Text = 'm' end",
        Collect());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<TDriverThing*>(first)->FText, "anon");
    // Notifications keep the order of the text (n, anon, m), whereas the returned first object is
    // the anonymous one.
    EXPECT_EQ(gLog, (std::vector<std::string>{"loaded n -> m", "loaded anon", "loaded m"}));

    TMemoryStream stream;
    const std::string text = "object : TDriverThing Text = 's' end object : TDriverThing Text = 't' end";
    stream.Write(text.data(), text.size());
    // Starts with one element on purpose: a size of 2 after the load shows that the list is
    // replaced, since appending would give 3.
    TObjectVector result{first};
    TSuperXalObject* fromStream = FLoad->LoadFromStream(stream, &result);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], fromStream);
    // This load was given no callback, so its objects are put into FSeen by hand for TearDown to
    // free.
    FSeen.insert(result.begin(), result.end());
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(LoadingDriverTest, ANamespaceLoadRegistersUnderItAndLeavesTheContextClear) {
    // One answer for the one dialog expected, about the reference to B that cannot be resolved.
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    FLoad->LoadFileInNamespace("Zone", "Data\\Units\\a.qdl", Collect());
    EXPECT_NE(Thing("Zone/A"), nullptr);
    EXPECT_EQ(Thing("A"), nullptr);
    EXPECT_EQ(FDb->GetCurrentNamespace(), "");
    // B was not loaded: the reference was reported from where A looked it up.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Fichier [Data\\Units\\a.qdl] ligne 1 : L'objet <B> dans le namespace <Zone/A> est introuvable dans la BD");
}

TEST_F(LoadingDriverTest, ALoadWithItsJobRunsAtOnceEvenInsideATransaction) {
    TQDLTransactionScope t;
    TNewXalFileLoaderQDL* job = nullptr;
    TObjectVector top = FLoad->LoadFileObjectsWithJob("Data\\Units\\B.qdl", false, job);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(top, (TObjectVector{Thing("B"), Thing("C")}));
    // Checked while the transaction is still open, so the job did not wait for its end. C has no
    // arrow because a.qdl, which holds A, is not loaded here.
    EXPECT_EQ(gLog, (std::vector<std::string>{"loaded b -> c", "loaded c"}));
    EXPECT_EQ(TQDLTransactionManager::Global()->QueuedJobCount(), 0);
    // The job comes back through the reference parameter and belongs to the caller.
    XalFree(job);
}

class TFakePack : public IQDLDataPack {
public:
    // Holds just the last name added and compares it exactly, so a hit proves the precise entry
    // name that the enabler asked for.
    bool HasEntry(const std::string& name) override { return name == Stored; }
    std::unique_ptr<TStream> ReadEntry(const std::string&) override { return nullptr; }
    void AddEntry(const std::string& name, TStream&) override { Stored = name; }
    void Flush() override { ++Flushes; }
    std::string Stored;
    int Flushes = 0;
};

TEST(DataPackerEnablerTest, LevelsNestAndEntriesLoseTheBaseFolder) {
    // The process's one enabler: a second would take its place and orphan it.
    auto* packer = TQDLDatabase_DataPackerEnabler::Global();
    TFakePack pack;
    TMemoryStream content;
    packer->WritePackedFile("C:\\Data\\zzGen\\a.qdlBin", content);  // not packing: nothing
    EXPECT_EQ(pack.Flushes, 0);
    packer->BeginPacking(&pack, "C:\\Data\\");
    // A second begin with the same pack only adds a level: the first EndPacking leaves pack and
    // base folder in place, and the second one clears them.
    packer->BeginPacking(&pack, "C:\\Data\\");
    packer->EndPacking();
    EXPECT_TRUE(packer->IsPacking());
    EXPECT_EQ(packer->GetBaseFolder(), "C:\\Data\\");
    packer->WritePackedFile("C:\\Data\\zzGen\\a.qdlBin", content);
    // The base folder is cut from the front: C:\Data\zzGen\a.qdlBin is stored as zzGen\a.qdlBin.
    EXPECT_EQ(pack.Stored, "zzGen\\a.qdlBin");
    EXPECT_EQ(pack.Flushes, 1);
    pack.Stored = "Units\\zzGen\\b.qdlBin";
    // The question names the text file, but the pack is searched for its generated form:
    // Units\b.qdl becomes Units\zzGen\b.qdlBin.
    EXPECT_TRUE(packer->PackHoldsFile("Units\\b.qdl"));
    packer->EndPacking();
    EXPECT_FALSE(packer->IsPacking());
    EXPECT_EQ(packer->GetPack(), nullptr);
    EXPECT_EQ(packer->GetBaseFolder(), "");
    XalFree(packer);
}

}  // namespace
