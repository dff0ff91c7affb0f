/*
 * Checks TCycleBuffer as a fixed-capacity ring: Push past capacity drops the oldest element, and
 * GetAt reads oldest first, returning false and leaving its output untouched past the count.
 * SetSize keeps the oldest elements when it shrinks and all of them when it grows, and Clear
 * empties the ring but keeps its capacity. Tracked counts live objects to show that storage
 * arrives with the first push, sized to the capacity, and is released on shrink, clear and
 * destruction.
 */
#include "CycleBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live copies, so that tests see elements destroyed and storage released.
struct Tracked {
    static inline int alive = 0;
    std::string value;
    Tracked() { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    // The defaulted assignments create no object, so alive stays unchanged.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --alive; }
};

std::vector<std::string> Contents(const TCycleBuffer<std::string>& ring)
{
    std::vector<std::string> out;
    std::string element;
    // The first false from GetAt ends the loop, so only indexes below the count are read.
    for (uint32_t i = 0; ring.GetAt(i, element); ++i) out.push_back(element);
    return out;
}

class FullRing : public testing::Test {
protected:
    // Capacity 3 after A, B, C, D: B is the oldest and does not sit in slot 0.
    FullRing()
    {
        // Every push reports one element stored, the fourth too, though it overwrites A.
        for (const char* element : {"A", "B", "C", "D"}) EXPECT_EQ(ring.Push(element), 1u);
    }
    TCycleBuffer<std::string> ring{3};
};

TEST_F(FullRing, DropsTheOldestElement)
{
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"B", "C", "D"}));
    std::string out = "untouched";
    EXPECT_FALSE(ring.GetAt(3, out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(ring.count(), 3u);
}

TEST_F(FullRing, ShrinkingKeepsTheOldest)
{
    // Shrinking 3 to 2 keeps B and C and drops the newest, D; E then pushes out B.
    ring.SetSize(2);
    EXPECT_EQ(ring.capacity(), 2u);
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"B", "C"}));
    ring.Push("E");
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"C", "E"}));
}

TEST_F(FullRing, GrowingUnrollsAndKeepsEverything)
{
    // Growing 3 to 5 keeps B, C, D in order; E and F fill the free slots and G drops B.
    ring.SetSize(5);
    ring.Push("E");
    ring.Push("F");
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
    ring.Push("G");
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"C", "D", "E", "F", "G"}));
}

TEST_F(FullRing, SetSizeToTheSameCapacityChangesNothing)
{
    ring.SetSize(3);
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(FullRing, ClearKeepsTheCapacity)
{
    ring.Clear();
    EXPECT_EQ(ring.count(), 0u);
    EXPECT_EQ(ring.capacity(), 3u);
    std::string out;
    EXPECT_FALSE(ring.GetAt(0, out));
    for (const char* element : {"E", "F", "G", "H"}) ring.Push(element);
    EXPECT_EQ(Contents(ring), (std::vector<std::string>{"F", "G", "H"}));
}

TEST(CycleBuffer, CapacityZeroStoresNothing)
{
    TCycleBuffer<int> ring(0);
    // Push returns 0 because a zero-capacity ring holds nothing.
    EXPECT_EQ(ring.Push(7), 0u);
    EXPECT_EQ(ring.count(), 0u);
    int out = 0;
    EXPECT_FALSE(ring.GetAt(0, out));
}

TEST(CycleBuffer, SetSizeBeforeFirstUseAllocatesThatMany)
{
    TCycleBuffer<int> ring;
    EXPECT_EQ(ring.capacity(), 1024u);
    ring.SetSize(2);
    for (int i = 1; i <= 3; ++i) ring.Push(i);
    int out = 0;
    ASSERT_TRUE(ring.GetAt(0, out));
    EXPECT_EQ(out, 2);
    EXPECT_EQ(ring.count(), 2u);
}

TEST(CycleBuffer, ReleasesElementsOnClearShrinkAndDestruction)
{
    {
        TCycleBuffer<Tracked> ring(4);
        EXPECT_EQ(Tracked::alive, 0);  // storage comes with the first push
        ring.Push(Tracked{});
        // A single push constructs all four slots: alive counts capacity, not elements, once the
        // temporary is gone.
        EXPECT_EQ(Tracked::alive, 4);
        ring.SetSize(2);
        EXPECT_EQ(Tracked::alive, 2);
        ring.Clear();
        EXPECT_EQ(Tracked::alive, 0);
        ring.Push(Tracked{});
    }
    // Destruction releases the element pushed after Clear.
    EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
