/*
 * Checks a growable list of vectors: how its capacity grows, how it compares items by x and y
 * alone, how it drops marked invalid vectors and how it loads from text.
 */
#include <gtest/gtest.h>

#include "foundation/math/NewD3DVectorList.h"

namespace {
TNewD3DVectorList* NewList() { return XalNew<TNewD3DVectorList>(); }
}  // namespace

TEST(NewD3DVectorList, GrowthCountAndDelete) {
    TNewD3DVectorList* l = NewList();
    std::vector<int> caps;
    for (int i = 0; i < 80; ++i) {
        l->Add({float(i), 0, 0});
        if (caps.empty() || caps.back() != l->GetCapacity()) caps.push_back(l->GetCapacity());
    }
    // Growth adds 4 places while the capacity is 8 or less, then 16, then a quarter of the
    // capacity above 64: 76 + 19 = 95.
    EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    l->Delete(0);
    EXPECT_EQ(l->GetCount(), 79);
    EXPECT_EQ(l->Item(0).x, 1.0f);
    EXPECT_EQ(l->GetCapacity(), 95);
    l->Clear();
    EXPECT_EQ(l->GetCapacity(), 0);
    l->SetCount(3);
    for (int i = 0; i < 3; ++i) {
        // Starting from ones shows that GetItem really writes the zeros of the new items.
        TD3DVector v{1, 1, 1};
        l->GetItem(i, v);
        EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    }
    l->SetCapacity(1);  // never below the count
    EXPECT_EQ(l->GetCapacity(), 3);
    XalFree(l);
}

TEST(NewD3DVectorList, SearchOnTheGroundPlaneAndInvalidVectors) {
    TNewD3DVectorList* l = NewList();
    TD3DVector a{1, 2, 3};
    l->Add(InvalidVectorMarker);
    l->Add(a);
    // Still a marker despite its z of 7, since z is not compared.
    l->Add({InvalidVectorMarker.x, InvalidVectorMarker.y, 7});
    // Only both coordinates make the marker: a vector sharing one of them stays.
    l->Add({InvalidVectorMarker.x, 5, 0});
    l->Add({5, InvalidVectorMarker.y, 0});
    EXPECT_EQ(l->IndexOf({1, 2, 9}), 1);
    EXPECT_EQ(l->IndexOf({1, 3, 3}), -1);
    l->RemoveInvalid();
    ASSERT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->Item(0).z, 3.0f);
    EXPECT_EQ(l->Item(1).y, 5.0f);
    EXPECT_EQ(l->Item(2).x, 5.0f);
    auto* base = XalNew<TSuperNewD3DVectorList>();
    base->Add(a);
    // The base list answers -1 even for an item just added; the search works in the derived class.
    EXPECT_EQ(base->IndexOf(a), -1);
    XalFree(base);
    XalFree(l);
}

TEST(NewD3DVectorList, LoadFromText) {
    TNewD3DVectorList* l = NewList();
    l->LoadFromText("1;2;3#4.5;5;-6");
    ASSERT_EQ(l->GetCount(), 2);
    EXPECT_FLOAT_EQ(l->Item(1).x, 4.5f);
    EXPECT_FLOAT_EQ(l->Item(1).z, -6.0f);
    l->LoadFromText("");
    EXPECT_EQ(l->GetCount(), 0);
    for (const char* bad : {"1;2", "1;2;3##4;5;6", "a;b;c", "1;2;3;4"}) {
        // The item added first shows that a failed load empties the list as well as throwing.
        l->Add({1, 1, 1});
        EXPECT_THROW(l->LoadFromText(bad), EVectorListError) << bad;
        EXPECT_EQ(l->GetCount(), 0) << bad;
    }
    XalFree(l);
}
