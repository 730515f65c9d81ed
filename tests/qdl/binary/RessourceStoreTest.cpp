/*
 * Checks a store of named, compressed items from both sides: the filled store of the table data
 * module, then small stores built by hand. In the fixture tests, bytes enter an item through
 * SetData, leave as a block from WriteResData and enter another item through ReadResData. Bytes
 * copies an item's stream so that contents can be compared as vectors.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/parsing/MD_QDL.h"
#include "qdl/binary/RessourceStore.h"

namespace {

// Dereferences the stream unchecked, so call it on items that hold data.
std::vector<uint8_t> Bytes(const TPackedItem* item) {
    const TXalMemoryStream* s = item->GetStream();
    return {s->Memory(), s->Memory() + s->GetSize()};
}

// Only ERessourceStoreError is turned into text; other exceptions escape and fail the test.
// "(none)" makes a missing throw show up as a mismatch.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ERessourceStoreError& e) {
        return e.what();
    }
    return "(none)";
}

TEST(RessourceStore, TableItemsOfTheDataModule) {
    TRessourceStore* store = TMD_QDL::Instance()->GetRessourceStore();
    ASSERT_EQ(store->GetItems()->Count(), 2u);
    EXPECT_EQ(store->GetItems()->Items(0)->GetName(), "parse.llr");
    EXPECT_EQ(store->IndexOf("Parse.dfa"), 1);
    EXPECT_EQ(store->IndexOf("PARSE.LLR"), 0);
    // A prefix of a stored name must not match.
    EXPECT_EQ(store->IndexOf("Parse.df"), -1);
    EXPECT_EQ(store->ItemByName("Parse.dfa")->GetSize(), 36980);
    EXPECT_EQ(store->ItemByName("Parse.llr")->GetSize(), 25180);
    // The store's size is the sum of the plain sizes: 36980 + 25180 = 62160.
    EXPECT_EQ(store->GetSize(), 62160);
    EXPECT_EQ(GetOrdProp(store, "Size"), 62160);
    EXPECT_EQ(GetStrProp(store->ItemByName("parse.DFA"), "Name"), "parse.dfa");
    EXPECT_GT(store->ItemByName("Parse.dfa")->GetSizeCompressed(), 0);
    EXPECT_LT(store->ItemByName("Parse.dfa")->GetSizeCompressed(), 36980 / 4);
    EXPECT_EQ(MessageOf([&] { store->ItemByName("Parse.tab"); }), "Ressource \"Parse.tab\" non trouvée");
}

class RessourceStoreItems : public ::testing::Test {
protected:
    void SetUp() override {
        FStore = XalNew<TRessourceStore>();
        FA = FStore->GetItems()->Add();
        FA->SetName("Alpha");
        FB = FStore->GetItems()->Add();
        FB->SetName("beta");
    }
    // FA and FB are not freed separately; they go with the store.
    void TearDown() override { XalFree(FStore); }
    TRessourceStore* FStore = nullptr;
    TPackedItem* FA = nullptr;
    TPackedItem* FB = nullptr;
};

TEST_F(RessourceStoreItems, NamesAreUniqueWithoutRegardToCase) {
    EXPECT_EQ(MessageOf([&] { FB->SetName("ALPHA"); }), "Le nom \"ALPHA\" existe déjà !");
    // A refused rename leaves the old name in place.
    EXPECT_EQ(FB->GetName(), "beta");
    FA->SetName("ALPHA");  // its own name in another case
    EXPECT_EQ(FStore->IndexOf("alpha"), 0);
    EXPECT_EQ(FStore->GetItems()->GetOwner(), FStore);
}

TEST_F(RessourceStoreItems, ItemWithoutData) {
    EXPECT_EQ(FA->GetSize(), 0);
    // Without data the class name is displayed, although the name is already "Alpha".
    EXPECT_EQ(FA->GetDisplayName(), "TPackedItem");
    const uint8_t three[] = {1, 2, 3};
    FA->SetData(three, 3);
    EXPECT_EQ(FA->GetDisplayName(), "Alpha");
    EXPECT_EQ(FStore->GetSize(), 3);
}

TEST_F(RessourceStoreItems, ResDataRoundTripAndAssign) {
    std::vector<uint8_t> data(5000);
    // The values repeat every 13 bytes, so the data compresses well.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 7) % 13);
    FA->SetData(data.data(), data.size());
    const std::vector<uint8_t> res = FA->WriteResData();
    // Eight bytes precede the compressed data.
    EXPECT_EQ(res.size(), 8u + size_t(FA->GetSizeCompressed()));
    FB->ReadResData(res.data(), res.size());
    EXPECT_EQ(Bytes(FB), data);

    TRessourceStore* other = XalNew<TRessourceStore>();
    TPackedItem* copy = other->GetItems()->Add();
    // "Alpha" is accepted here because names need to be unique only within one store.
    copy->Assign(FA);
    EXPECT_EQ(copy->GetName(), "Alpha");
    EXPECT_EQ(Bytes(copy), data);
    XalFree(other);
}

TEST_F(RessourceStoreItems, DamagedResDataIsRefused) {
    std::vector<uint8_t> data(3000, 'x');
    FA->SetData(data.data(), data.size());
    const std::vector<uint8_t> good = FA->WriteResData();
    // Six bytes cannot even hold the 8-byte prefix.
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + 6);
    auto shortPacked = std::vector<uint8_t>(good.begin(), good.end() - 3);
    auto wrongPlain = good;
    wrongPlain[0] ^= 1;  // plain size one off
    auto huge = good;
    // Raises the top byte of the plain size, turning 3000 into more than two billion.
    huge[3] = 0x7F;
    auto garbage = good;
    // Keeps the prefix intact and spoils only the packed bytes.
    for (size_t i = 8; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 31);
    for (const auto* b : {&truncated, &shortPacked, &wrongPlain, &huge, &garbage}) {
        EXPECT_THROW(FB->ReadResData(b->data(), b->size()), std::runtime_error);
        // A failed read must leave no partial data behind.
        EXPECT_EQ(FB->GetSize(), 0);
    }
}

}  // namespace
