/*
 * Checks that the array template keeps count, capacity, order and tags in step while elements are
 * inserted, moved, exchanged and removed. Insert returns the position used or -1, and a refused
 * change leaves the contents as they were. Dump turns the contents into text, so one comparison
 * covers both values and order.
 */
#include "foundation/TArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <typename T>
std::string Dump(TArray<T> &a) {
    std::string out;
    for (uint32_t i = 0; i < a.Count(); ++i)
        out += std::to_string(a.At(static_cast<int32_t>(i))) + " ";
    return out;
}

} // namespace

TEST(TArray, GrowsByOneStepOfTheFirstCapacityAndRefusesBadPositions) {
    TArray<int> a(4);
    EXPECT_EQ(4u, a.Capacity());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, a.Insert(i, 10 + i));
    EXPECT_EQ(4u, a.Capacity());
    EXPECT_EQ(4, a.Insert(4, 14)); // appends and grows
    EXPECT_EQ(8u, a.Capacity());
    EXPECT_EQ(4u, a.GrowthStep());
    EXPECT_EQ(-1, a.Insert(6, 99)); // past the end
    EXPECT_EQ(-1, a.Insert(-1, 99));
    EXPECT_EQ("10 11 12 13 14 ", Dump(a));
    // One insertion adds at most what fits after one growth step.
    EXPECT_EQ(-1, a.Insert(0, 7, 8));
    EXPECT_EQ(5u, a.Count());
    // Count 5 and capacity 8 give room for 8 + 4 = 12 after one growth step: seven more fit
    // exactly, while the eight refused above would need 13.
    EXPECT_EQ(0, a.Insert(0, 7, 7));
    EXPECT_EQ(12u, a.Capacity());
    EXPECT_EQ("7 7 7 7 7 7 7 10 11 12 13 14 ", Dump(a));

    // A first capacity of 0 leaves nothing to grow by, so even one element is refused.
    TArray<int> none(0);
    EXPECT_EQ(-1, none.Insert(0, 1));
    EXPECT_EQ(0u, none.Count());
    EXPECT_EQ(0u, none.Capacity());

    a.Clear();
    EXPECT_EQ(0u, a.Count());
    // Clear does not return to the 4 given at construction; capacity and step are both 10 from
    // here on.
    EXPECT_EQ(10u, a.Capacity());
    EXPECT_EQ(10u, a.GrowthStep());
    EXPECT_EQ(TArray<int>::POSITIONAL, a.Flags());
}

TEST(TArray, TextElementsCompareByContentAndOutOfRangeGivesAZeroElement) {
    char one[] = "abc", two[] = "abc", other[] = "abd";
    TArray<char *> texts(16);
    char empty[] = "";
    EXPECT_EQ(0, texts.Insert(0, empty, 16));
    EXPECT_EQ(16u, texts.Count());
    EXPECT_EQ(16u, texts.Capacity());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(empty, texts.At(i));
    EXPECT_TRUE(texts.Set(3, one));
    EXPECT_EQ(3, texts.Find(two)); // other pointer, same text
    EXPECT_EQ(-1, texts.Find(other));
    EXPECT_EQ(nullptr, texts.At(16));
    texts.At(16) = other; // writes land nowhere
    // The pointer just written through At(16) does not show up: an out-of-range read gives zero
    // again even after such a write.
    EXPECT_EQ(nullptr, texts.At(-1));
    EXPECT_EQ(16u, texts.Count());

    TArray<unsigned int> keys(TArray<unsigned int>::UNIQUE, 4); // appends, refuses doubles
    // The position asked for is ignored in this mode: 5 on an empty array gives 0, and 0 on an
    // array of one gives 1.
    EXPECT_EQ(0, keys.Insert(5, 7u));
    EXPECT_EQ(1, keys.Insert(0, 8u));
    EXPECT_EQ(-1, keys.Insert(0, 7u));
    EXPECT_FALSE(keys.Set(1, 7u));
    EXPECT_EQ("7 8 ", Dump(keys));
}

TEST(TArray, RemoveReplaceMoveAndSwap) {
    struct Case {
        int from, to;
        const char *result;
    } moves[] = {
        {1, 3, "0 2 3 1 4 "}, {3, 1, "0 3 1 2 4 "}, {0, 4, "1 2 3 4 0 "},
        {4, 0, "4 0 1 2 3 "}, {2, 2, "0 1 2 3 4 "},
    };
    for (const Case &c : moves) {
        TArray<int> a(10);
        for (int i = 0; i < 5; ++i)
            a.Insert(i, i);
        // The second argument is the position the element ends up in: moving 1 to 3 turns 0 1 2 3
        // 4 into 0 2 3 1 4.
        EXPECT_TRUE(a.Move(c.from, c.to)) << c.from << "->" << c.to;
        EXPECT_EQ(c.result, Dump(a)) << c.from << "->" << c.to;
    }
    TArray<int> a(5);
    for (int i = 0; i < 5; ++i)
        a.Insert(i, i);
    EXPECT_FALSE(a.Move(1, 5));
    EXPECT_FALSE(a.Move(7, 0));
    EXPECT_EQ("0 1 2 3 4 ", Dump(a));
    EXPECT_TRUE(a.Swap(0, 4));
    EXPECT_FALSE(a.Swap(0, 5));
    // The swap left 4 1 2 3 0. The successful steps from here give 4 1 3 0, then 4 1 30 0, then 1
    // 30 0.
    EXPECT_TRUE(a.RemoveValue(2));
    EXPECT_FALSE(a.RemoveValue(2));
    EXPECT_TRUE(a.ReplaceValue(3, 30));
    EXPECT_FALSE(a.ReplaceValue(3, 30));
    EXPECT_TRUE(a.Remove(0));
    EXPECT_FALSE(a.Remove(3));
    EXPECT_EQ("1 30 0 ", Dump(a));
}

TEST(TArray, TagsFollowTheirElements) {
    TArray<int> a(10);
    for (int i = 0; i < 6; ++i)
        a.Insert(i, i);
    EXPECT_EQ(-1, a.GetTag(0)); // no tag array yet
    // The return value is the position plus one. The first accepted tag also brings the tag array
    // into being, with 0 for the other elements.
    EXPECT_EQ(6, a.SetTag(5, 7));
    EXPECT_EQ(0, a.GetTag(0));
    EXPECT_EQ(-1, a.SetTag(6, 1));
    a.SetTag(0, 3);
    EXPECT_EQ(0, a.Insert(0, 100));
    EXPECT_EQ(7, a.GetTag(6));
    EXPECT_EQ(a.GetTag(1), a.GetTag(0)); // the new element shows what was left there
    EXPECT_EQ(3, a.GetTag(1));
    EXPECT_TRUE(a.Swap(1, 6));
    EXPECT_EQ(7, a.GetTag(1));
    EXPECT_EQ(3, a.GetTag(6));
    EXPECT_TRUE(a.Remove(0));
    EXPECT_EQ(7, a.GetTag(0));
    EXPECT_EQ(-1, a.GetTag(6));

    // Positions from 1024 on take no tag, and a tagged array holds at most 1024 elements.
    TArray<int> big(1100);
    EXPECT_EQ(0, big.Insert(0, 0, 1030));
    EXPECT_EQ(-1, big.SetTag(1024, 1));
    // Position 3 is itself in range; it is refused because 1030 elements are already too many for
    // tags.
    EXPECT_EQ(-1, big.SetTag(3, 1));
    TArray<int> tagged(1100);
    EXPECT_EQ(0, tagged.Insert(0, 0, 1024));
    EXPECT_EQ(1024, tagged.SetTag(1023, 9));
    // The capacity of 1100 still has room, so it is the tags alone that refuse element 1025.
    EXPECT_EQ(-1, tagged.Insert(0, 1));
    EXPECT_EQ(9, tagged.GetTag(1023));
}
