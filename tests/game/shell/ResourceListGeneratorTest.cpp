// The resource-list generation over test sources: unit-type rounds, output files, emptying
// the root, names refused for output files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/object/SuperXalObject.h"
#include "game/shell/ResourceListGenerator.h"
#include "ui/keys/KeyCommandHooks.h"
#include "qdl/db/QDLDatabase.h"
#include "tests/game/GameDataFixture.h"
#include "platform/FileSystem.h"
#include "qdl/loading/XalRessource.h"

namespace fs = std::filesystem;

namespace {
// A unit type whose resources are its textures and a reference per type it uses.
class TFakeUnitType : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TFakeUnitType, TSuperXalObject)
public:
    std::string Name;
    std::vector<std::string> Textures;
    std::vector<TFakeUnitType*> Uses;
    // Counts the calls, so a test can show that one generation visits a type once however many
    // references lead to it.
    int Enumerated = 0;
    // Optional; runs before the resources are added, so a test can read the generator's state at
    // the moment a type is being visited.
    std::function<void()> OnEnumerate;
    // Textures go in as "tex/..." and used types as "type:" plus the name. The prefix is what the
    // fixture's UnitTypeOf keys on: a type A using B adds "tex/A.tga" and "type:B", and only the
    // second leads to another type.
    void EnumerateRessources(TNewList* list) override {
        ++Enumerated;
        if (OnEnumerate) OnEnumerate();
        // The cast is unchecked: this type must only be handed a TRessourceList.
        auto* resources = static_cast<TRessourceList*>(list);
        for (const std::string& t : Textures) TXalRessource::AddToList(TXalRessource::StaticClass(), resources, "tex/" + t);
        for (const TFakeUnitType* u : Uses) TXalRessource::AddToList(TXalRessource::StaticClass(), resources, "type:" + u->Name);
    }
};
}  // namespace

XAL_IMPLEMENT_CLASS(TFakeUnitType)

namespace {

class ResourceListGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPropertyCopier();  // lists save their items
        // The test's name keeps the folders of different tests apart. A folder left under the same
        // name by an earlier run is deleted before use, or its files would show up in Files().
        Root = fs::temp_directory_path() /
               ("resgen_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root);
        // The sources are one global object shared by all tests, so every slot is emptied before
        // this fixture fills the three it needs.
        auto& s = ResourceGenerationSources();
        s = {};
        // World is read when the generator asks, not now, so a test may fill it after SetUp.
        s.WorldUnitTypes = [this] { return World; };
        // Turns a resource back into the type it refers to. "tex/A.tga" lacks the prefix and gives
        // null; "type:B" is looked up as "B"; a name absent from Types also gives null.
        s.UnitTypeOf = [this](const TXalRessource& r) -> TSuperXalObject* {
            const std::string& p = r.GetPath();
            if (p.rfind("type:", 0) != 0) return nullptr;
            // Five is the length of "type:". A bare "type:" yields the empty name, which the
            // refused-names test relies on.
            auto it = Types.find(p.substr(5));
            return it == Types.end() ? nullptr : it->second;
        };
        // The cast holds because every object this fixture's tests supply is a TFakeUnitType.
        s.NameOf = [](const TSuperXalObject* o) { return static_cast<const TFakeUnitType*>(o)->Name; };
    }
    void TearDown() override {
        // The installed functions capture this fixture, so they are dropped before the types they
        // hand out are freed.
        ResourceGenerationSources() = {};
        // Types keeps its freed pointers. A test that calls TearDown itself must clear the map
        // before going on, or Type() would return freed objects and the final TearDown would free
        // them again.
        for (auto& [name, t] : Types) XalFree(t);
        fs::remove_all(Root);
    }
    // Finds or creates. The reference is to the map's own slot, so assigning it stores the new
    // type, which TearDown later frees.
    TFakeUnitType* Type(const std::string& name) {
        TFakeUnitType*& t = Types[name];
        if (!t) {
            t = XalNew<TFakeUnitType>();
            t->Name = name;
            t->Textures = {name + ".tga"};
        }
        return t;
    }
    // "A>B" lines: A uses B.
    void Link(const std::vector<std::string>& arrows) {
        // For "A>B" the '>' is at 1: the first part is "A" and the rest from 2 is "B". Both ends
        // are created if new, and the order of the arrows is the order in Uses.
        for (const std::string& a : arrows) Type(a.substr(0, a.find('>')))->Uses.push_back(Type(a.substr(a.find('>') + 1)));
    }
    // Joins the names of a round without a separator, in the generator's order, so a round of B
    // then C reads "BC". One-letter type names keep this unambiguous.
    std::vector<std::string> RoundNames(const TResourceListGenerator& g) const {
        std::vector<std::string> rounds;
        for (const auto& round : g.Rounds()) {
            std::string r;
            for (const TSuperXalObject* t : round) r += static_cast<const TFakeUnitType*>(t)->Name;
            rounds.push_back(r);
        }
        return rounds;
    }
    // Maps each file's path under Root to its bytes. Folders are skipped, so an empty leftover
    // folder does not show here and needs its own check.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Root)) {
            if (!e.is_regular_file()) continue;
            std::string bytes;
            platform::ReadWholeFile(e.path().string(), bytes);
            // The generic form uses forward slashes on every platform, matching the paths the
            // tests spell out.
            files[fs::relative(e.path(), Root).generic_string()] = bytes;
        }
        return files;
    }
    fs::path Root;
    std::map<std::string, TFakeUnitType*> Types;
    // Borrowed pointers, owned by Types; the same type may appear more than once.
    std::vector<TSuperXalObject*> World;
};

TEST_F(ResourceListGenerator, UnitTypeRoundsEndAndEveryReachedTypeGetsItsFile) {
    struct Case {
        const char* what;
        std::vector<std::string> arrows;
        std::vector<std::string> rounds;
    } cases[] = {
        {"self", {"A>A"}, {"A"}},
        {"chain", {"A>B", "B>C"}, {"A", "B", "C"}},
        {"found again in the round", {"A>B", "B>C", "A>C"}, {"A", "BC"}},
        {"cycle through two types", {"A>B", "B>A"}, {"A", "B"}},
    };
    // Each case gets a fresh root and fresh types. The state of the last one, the cycle of A and
    // B, stays for the check after the loop.
    for (const Case& c : cases) {
        TearDown();
        Types.clear();
        SetUp();
        Link(c.arrows);
        // A is listed twice on purpose: the first round must still hold it once.
        World = {Type("A"), Type("A")};
        TResourceListGenerator g(Root.string());
        g.GenerateResourceFiles();
        // In the third case A uses B and C, so both fall in round two; B's own reference to C then
        // adds no third round.
        EXPECT_EQ(RoundNames(g), c.rounds) << c.what;
        const auto files = Files();
        for (const auto& [name, t] : Types) {
            EXPECT_TRUE(files.count("TypeWarrior/Ressource" + name + ".QDL")) << c.what << " " << name;
            // Holds for "A>A" and for the cycle too, where a type is referred to again after its
            // visit.
            EXPECT_EQ(t->Enumerated, 1) << c.what << " " << name;
        }
        ASSERT_TRUE(files.count("TypeWarrior/RessourceMap.QDL")) << c.what;
        for (const char* f : {"GameWorlds/RessourceMap.QDL", "Interface2D/RessourceInterface2D.QDL",
                              "EffetMap/RessourceEffetMap.QDL", "QDLDatabase/AllObjects.QDL"})
            EXPECT_TRUE(files.count(f)) << c.what << " " << f;
    }
    // The referenced type's own texture lands in its own list.
    EXPECT_NE(Files()["TypeWarrior/RessourceB.QDL"].find("B.tga"), std::string::npos);
}

TEST_F(ResourceListGenerator, TwiceGivesTheSameFilesAndNothingStaleIsLeft) {
    Link({"A>B"});
    World = {Type("A")};
    TResourceListGenerator g(Root.string());
    g.GenerateResourceFiles();
    const auto first = Files();
    // The stale file sits in a nested folder, so the second run has to remove a whole subtree and
    // not just the files directly in the type folder.
    fs::create_directories(Root / "TypeWarrior" / "old");
    std::FILE* f = platform::OpenFile((Root / "TypeWarrior" / "old" / "RessourceGone.QDL").string(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    for (auto& [name, t] : Types) t->Enumerated = 0;
    g.GenerateResourceFiles();
    // Compares contents as well as names. A generator that still counted the first run's types as
    // visited would leave their files out here.
    EXPECT_EQ(Files(), first);
    EXPECT_FALSE(fs::exists(Root / "TypeWarrior" / "old"));
}

TEST_F(ResourceListGenerator, WithoutWorldOnlyAnEmptyTypeMapIsWritten) {
    TResourceListGenerator g(Root.string());
    g.GenerateResourceFiles();
    EXPECT_TRUE(g.Rounds().empty());
    const auto files = Files();
    // Stops the test if the map is absent, since files.at() below would throw.
    ASSERT_TRUE(files.count("TypeWarrior/RessourceMap.QDL"));
    // Compares two truths: a file has the type-file prefix exactly when it is the map.
    // "GameWorlds/RessourceMap.QDL" passes as false on both sides.
    for (const auto& [name, bytes] : files) EXPECT_EQ(name.rfind("TypeWarrior/Ressource", 0) == 0, name == "TypeWarrior/RessourceMap.QDL") << name;
    EXPECT_EQ(files.at("TypeWarrior/RessourceMap.QDL").find("TFakeUnitType"), std::string::npos);
}

TEST_F(ResourceListGenerator, NamesThatAreNotOnePlainFileNameAreRefusedAndReported) {
    for (const char* bad : {"", "..", "a\\b", "C:x"}) Type("A")->Uses.push_back(Type(bad));
    World = {Type("A")};
    TResourceListGenerator g(Root.string());
    g.GenerateResourceFiles();
    // The names come back unchanged and in the order A uses them, the empty one included.
    EXPECT_EQ(g.Refused(), (std::vector<std::string>{"", "..", "a\\b", "C:x"}));
    // Nothing escaped the type folder.
    for (const auto& [name, bytes] : Files()) EXPECT_TRUE(name.find("..") == std::string::npos) << name;
    EXPECT_FALSE(fs::exists(Root / "RessourceA.QDL"));
    // Refusing the used types does not cost A its own file.
    EXPECT_TRUE(fs::exists(Root / "TypeWarrior" / "RessourceA.QDL"));
}

TEST_F(ResourceListGenerator, EmptyingTheRootNeverFollowsLinksOutOfIt) {
    // Both folders lie under the fixture's Root, so TearDown removes them; the lower-case root is
    // the one being emptied.
    const fs::path outside = Root / "outside";
    const fs::path root = Root / "root";
    fs::create_directories(outside / "deep");
    fs::create_directories(root / "TypeWarrior");
    std::FILE* f = platform::OpenFile((outside / "deep" / "keep.txt").string(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // One link to a folder inside a subfolder and one to a file at the top, so both kinds are met
    // at different depths.
    fs::create_directory_symlink(outside, root / "TypeWarrior" / "link");
    fs::create_symlink(outside / "deep" / "keep.txt", root / "file-link");
    EXPECT_EQ(TResourceListGenerator::EmptyFolder(root.string()), 0);
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.txt"));
    // The links themselves are gone while the folder emptied remains; is_empty would throw if it
    // had been removed.
    EXPECT_TRUE(fs::is_empty(root));
    // A root that is a link is left alone, and so is its target.
    fs::create_directory_symlink(outside, Root / "root-link");
    EXPECT_GT(TResourceListGenerator::EmptyFolder((Root / "root-link").string()), 0);
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.txt"));
}

// With the database: output names are database names without namespace, and the all-objects
// pass lists what every registered object names, with the pass flag up while it enumerates.
class ResourceListGeneratorWithDatabase : public GameDataFixture {};

TEST_F(ResourceListGeneratorWithDatabase, NamesComeFromTheDatabaseAndTheAllObjectsPassListsRegisteredObjects) {
    InstallPropertyCopier();
    ResourceGenerationSources() = {};
    // Ends in a slash because the file paths below are appended directly.
    const std::string root = FTemp.Path + "/gen/";
    TResourceListGenerator g(root);
    auto* warrior = XalNew<TFakeUnitType>();
    warrior->Textures = {"warrior.tga"};
    auto* banner = XalNew<TFakeUnitType>();
    banner->Textures = {"banner.tga"};
    // Gets one entry per visit to the banner, so it shows both how often it was enumerated and the
    // flag's value then.
    std::vector<bool> flagSeen;
    banner->OnEnumerate = [&] { flagSeen.push_back(g.InAllObjectsPass()); };
    FDb->AddObject("Units/Warrior", warrior);
    FDb->AddObject("Decor/Banner", banner);
    // No NameOf is set here, so the file name must come from the database: "Units/Warrior" gives
    // "RessourceWarrior.QDL".
    ResourceGenerationSources().WorldUnitTypes = [&] { return std::vector<TSuperXalObject*>{warrior}; };
    g.GenerateResourceFiles();
    // The function above refers to a local variable, so it is removed before the assertion below,
    // which can leave the test early.
    ResourceGenerationSources() = {};

    std::string typeFile, allObjects;
    EXPECT_TRUE(platform::ReadWholeFile(root + "TypeWarrior/RessourceWarrior.QDL", typeFile));
    EXPECT_NE(typeFile.find("warrior.tga"), std::string::npos);
    ASSERT_TRUE(platform::ReadWholeFile(root + "QDLDatabase/AllObjects.QDL", allObjects));
    // The warrior was visited in its round already: the pass lists only the banner.
    EXPECT_NE(allObjects.find("banner.tga"), std::string::npos);
    EXPECT_EQ(allObjects.find("warrior.tga"), std::string::npos);
    EXPECT_EQ(flagSeen, std::vector<bool>{true});
    // The flag is up only during the pass and is down again once generation returns.
    EXPECT_FALSE(g.InAllObjectsPass());
}


// The developer key makes the mode object on first use and keeps it: it stands in the base's
// global too, so the unit types loaded in generation mode reach it; its run writes under the
// default root.
TEST_F(ResourceListGeneratorWithDatabase, TheKeyMakesTheModeOnceAndItStandsInTheBaseGlobal) {
    InstallPropertyCopier();
    InstallResourceGeneration();
    ASSERT_TRUE(KeyCommandHooks().GenerateResources);
    // Installing only sets the key's command; no mode exists until it is first called.
    EXPECT_EQ(TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Global(), nullptr);
    KeyCommandHooks().GenerateResources();
    TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* mode =
        TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Global();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(TTypeWarriorModeGeneration_RessourcesEnumeration::Global(), mode);
    EXPECT_FALSE(mode->IsAllObjects());
    EXPECT_TRUE(platform::FileExists(TResourceListGenerator::DefaultRoot() + "TypeWarrior/RessourceMap.QDL"));
    KeyCommandHooks().GenerateResources();
    // The same pointer after a second press shows the mode was reused, not rebuilt.
    EXPECT_EQ(TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Global(), mode);
    UninstallResourceGeneration();
    EXPECT_EQ(TTypeWarriorModeGeneration_RessourcesEnumeration::Global(), nullptr);
    // The key's run wrote to the default root, not to a folder this test chose, so the output is
    // cleared here.
    TResourceListGenerator::EmptyFolder(TResourceListGenerator::DefaultRoot());
}

}  // namespace
