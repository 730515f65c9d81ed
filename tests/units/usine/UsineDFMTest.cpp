// The unit factories file read from QDL text: entries copied into the four factories, the
// creation keys they bind, and the unit an entry creates.
#include <tuple>

#include "qdl/db/QDLLoadInstance.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/usine/UsineDFM.h"

namespace {
// Text for two of the four factories. UsineDFM_01 has an entry with a key and a type but no Nom,
// one with a Nom but no key, and one with a Nom and a key but no type. UsineDFM_03 has a single
// entry, whose key is already upper case. Usine/Soldat is found because SetUp loads the text in
// the Usine namespace.
constexpr const char* kText = R"(
object Soldat : TTypeWarrior
  WarriorKreator = WarriorKreator/WarriorKreatorMarine
  SoldatCarac = object : TSoldatCarac
    PV = 10
    TempRecupSec = 5
  end
end
object UsineDFM_01 : TUsineDFMComponentCollection
  DFMCollection = [
    object : TUsineDFMComponentCollectionItem
      ToucheShift = 'f'
      DFMComponent = object : TUsineDFMComponent
        WarriorCollection = [
          object : TWarriorCollectionItem
            TypeWarriorInstance = Usine/Soldat
          end
        ]
      end
    end,
    object : TUsineDFMComponentCollectionItem
      Nom = 'Sans touche'
    end,
    object : TUsineDFMComponentCollectionItem
      Nom = 'Sans type'
      ToucheShift = 'g'
    end
  ]
end
object UsineDFM_03 : TUsineDFMComponentCollection
  DFMCollection = [
    object : TUsineDFMComponentCollectionItem
      Nom = 'Encore F'
      ToucheShift = 'F'
    end
  ]
end
)";
}  // namespace

class UsineDFM : public UnitsFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because Db is used right after it.
        UnitsFixture::SetUp();
        Instance = XalNew<TQDLLoadInstance>();
        Db->PushNamespace("Usine");
        std::string message;
        EXPECT_TRUE(LoadQDLText(kText, Instance, &message)) << message;
        Db->PopNamespace();
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
        // Comes last, since it copies the entries out of the loaded collections, whose references
        // must be resolved by then.
        AssignLoadedUsineDFM();
    }
    void TearDown() override {
        // Units go before the types they were created from, and the factories' copies before the
        // loaded text; the base fixture closes.
        KillAllUnits();
        ReleaseUsineCollections();
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        UnitsFixture::TearDown();
    }
    TQDLLoadInstance* Instance = nullptr;
};

TEST_F(UsineDFM, EntriesAreCopiedAndKeyedEntriesBindShiftLetters) {
    ASSERT_NE(TUsineDFM::CollectionAt(0), nullptr);
    EXPECT_EQ(TUsineDFM::CollectionAt(0)->Count(), 3);
    EXPECT_EQ(TUsineDFM::CollectionAt(1)->Count(), 0) << "a factory missing from the file stays empty";
    EXPECT_TRUE(DebugSaid("Usine/UsineDFM_02"));
    // The copies own their own components.
    auto* loaded = dynamic_cast<TUsineDFMComponentCollection*>(Db->FindObject("Usine/UsineDFM_01"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(TUsineDFM::CollectionAt(0)->Item(0)->DFMComponent, loaded->Item(0)->DFMComponent);

    std::vector<std::tuple<int, char, std::string, int>> keys;
    // The callback gets the factory index, the key, the shown name and the entry index. Entry 1 of
    // the first factory has no key and is skipped, yet the entry after it keeps its own index 2.
    CreateUnitCreationKeys([&](int f, char k, const std::string& n, int i) { keys.emplace_back(f, k, n, i); });
    const std::vector<std::tuple<int, char, std::string, int>> expected{
        {0, 'F', "Soldat", 0}, {0, 'G', "Sans type", 2}, {2, 'F', "Encore F", 0}};
    EXPECT_EQ(keys, expected) << "lower case is upper-cased; no Nom shows the first type's name";
}

TEST_F(UsineDFM, AnEntryCreatesItsTypeUnderThePointOnlyOnTheFloor) {
    TunitBalise* unit = CreateUnitForUsineEntry(0, 0, {300, 300, 600}, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetCamp(), Rouge) << "no nationality: the local camp";
    EXPECT_EQ(CreateUnitForUsineEntry(0, 2, {300, 300, 600}, nullptr), nullptr) << "no type, nothing";
    EXPECT_EQ(CreateUnitForUsineEntry(0, 0, {-50000, -50000, 600}, nullptr), nullptr) << "outside every floor";
    // Factory 3 has no entries, as the text gives no UsineDFM_04.
    EXPECT_EQ(CreateUnitForUsineEntry(3, 0, {300, 300, 600}, nullptr), nullptr);
    // Of the four calls only the first made a unit.
    EXPECT_EQ(CountLiveUnits(), 1);
}

TEST_F(UsineDFM, ACopiedItemWithoutTypeLooksUpAUnitTypeNotAFactory) {
    TWarriorCollectionItem source;
    source.TypeWarriorName = "Soldat";
    // Only "TypeWarrior/<name>" is looked at, and only a unit type is taken.
    TWarriorCollectionItem copy;
    copy.Assign(source);
    // Soldat was loaded as Usine/Soldat, so TypeWarrior/Soldat does not exist and the name alone
    // finds nothing.
    EXPECT_EQ(copy.TypeWarriorInstance, nullptr);
    source.TypeWarriorName = "WarriorKreatorMarine";
    copy.Assign(source);
    EXPECT_EQ(copy.TypeWarriorInstance, nullptr) << "a factory is no unit type";
    Db->PushNamespace("TypeWarrior");
    std::string message;
    EXPECT_TRUE(LoadQDLText("object Soldat2 : TTypeWarrior\nend\n", Instance, &message)) << message;
    Db->PopNamespace();
    source.TypeWarriorName = "Soldat2";
    copy.Assign(source);
    EXPECT_EQ(copy.TypeWarriorInstance, Db->FindObject("TypeWarrior/Soldat2"));
    // The equality above would also hold with null on both sides; this shows that the type was
    // really found.
    EXPECT_NE(copy.TypeWarriorInstance, nullptr);
}
