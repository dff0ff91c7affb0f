/*
 * Tests a ring buffer of _TM_OBJ records, each told apart only by its frame.id. Helpers build
 * records with given ids, append them in batches and read them back by index from 0 to
 * GetCount()-1, which the expected lists show runs oldest first. The parameterized cases replay a
 * sequence of Reset, Resize, Clear and Append on a fresh ring and compare the final contents.
 * Separate tests cover reads outside the range, the change flag that TakeChanged reads and clears,
 * and a lock taken twice on one thread.
 */
#include "CycleBuffer.h"
#include "TimedFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <vector>

namespace {

using Ring = CCycleBuffer<_TM_OBJ>;

_TM_OBJ Item(uint32_t id)
{
    // Value-initialized so that records differ only in their id.
    _TM_OBJ item{};
    item.frame.id = id;
    return item;
}

std::vector<uint32_t> Ids(uint32_t first, int n)
{
    std::vector<uint32_t> ids(static_cast<std::size_t>(n));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

void Append(Ring& ring, const std::vector<uint32_t>& ids)
{
    std::vector<_TM_OBJ> items;
    for (uint32_t id : ids) items.push_back(Item(id));
    ring.Append(items.data(), static_cast<int>(items.size()));
}

// Every index below GetCount must be readable; a failed Get is reported but still appends the
// previous id.
std::vector<uint32_t> Contents(Ring& ring)
{
    std::vector<uint32_t> ids;
    _TM_OBJ item{};
    for (int i = 0; i < ring.GetCount(); ++i) {
        EXPECT_TRUE(ring.Get(item, i));
        ids.push_back(item.frame.id);
    }
    return ids;
}

struct Op {
    // ids is used only by kAppend and capacity only by kReset and kResize.
    enum Kind { kAppend, kReset, kResize, kClear } kind;
    std::vector<uint32_t> ids = {};
    int capacity = 0;
};

Op AppendOp(std::vector<uint32_t> ids) { return {Op::kAppend, std::move(ids)}; }
Op ResetOp(int capacity) { return {Op::kReset, {}, capacity}; }
Op ResizeOp(int capacity) { return {Op::kResize, {}, capacity}; }
Op ClearOp() { return {Op::kClear}; }

void Apply(Ring& ring, const Op& op)
{
    switch (op.kind) {
    case Op::kAppend: Append(ring, op.ids); break;
    case Op::kReset: ring.Reset(op.capacity); break;
    case Op::kResize: ring.Resize(op.capacity); break;
    case Op::kClear: ring.Clear(); break;
    }
}

struct RingCase {
    const char* name;
    std::vector<Op> ops;
    std::vector<uint32_t> expected;
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class RingTest : public testing::TestWithParam<RingCase> {};

TEST_P(RingTest, KeepsTheNewestInOrder)
{
    Ring ring;
    for (const Op& op : GetParam().ops) Apply(ring, op);
    EXPECT_EQ(Contents(ring), GetParam().expected);
}

// Without Reset, the first append sets 1024 slots: 1000 then 30 ids leave 6 through 1029. Over
// several appends the oldest are overwritten, but a single batch larger than the capacity keeps
// its own first items. For example, five ids into three slots keep 1, 2, 3. A smaller Resize keeps
// capacity 4, so 1 through 5 end as 2, 3, 4, 5.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RingTest,
    testing::Values(
        RingCase{"first_append_takes_1024_slots", {AppendOp(Ids(0, 1000)), AppendOp(Ids(1000, 30))}, Ids(6, 1024)},
        RingCase{"batch_over_default_capacity", {AppendOp(Ids(0, 1030))}, Ids(0, 1024)},
        RingCase{"overwrite_oldest", {ResetOp(3), AppendOp({1, 2}), AppendOp({3, 4})}, {2, 3, 4}},
        RingCase{"batch_over_capacity_keeps_its_first", {ResetOp(3), AppendOp({1, 2, 3, 4, 5})}, {1, 2, 3}},
        RingCase{"big_batch_after_some", {ResetOp(3), AppendOp({1}), AppendOp({2, 3, 4, 5, 6})}, {2, 3, 4}},
        RingCase{"wrapping_many_times", {ResetOp(3), AppendOp({1, 2}), AppendOp({3, 4}), AppendOp({5, 6}),
                                         AppendOp({7})},
                 {5, 6, 7}},
        RingCase{"reset_drops_and_sets_capacity", {ResetOp(3), AppendOp({1, 2}), ResetOp(2), AppendOp({3, 4, 5})},
                 {3, 4}},
        RingCase{"reset_alone_empties", {ResetOp(3), AppendOp({1, 2}), ResetOp(3)}, {}},
        RingCase{"clear_keeps_storage", {ResetOp(3), AppendOp({1, 2}), AppendOp({3, 4}), ClearOp(), AppendOp({5, 6}),
                                         AppendOp({7, 8})},
                 {6, 7, 8}},
        RingCase{"resize_unwraps", {ResetOp(3), AppendOp({1, 2}), AppendOp({3, 4}), ResizeOp(5), AppendOp({5, 6}),
                                    AppendOp({7})},
                 {3, 4, 5, 6, 7}},
        RingCase{"resize_smaller_changes_nothing", {ResetOp(4), AppendOp({1, 2, 3}), ResizeOp(2), AppendOp({4, 5})},
                 {2, 3, 4, 5}},
        RingCase{"resize_before_storage", {ResizeOp(2), AppendOp({1, 2, 3})}, {1, 2}},
        RingCase{"negative_capacity_takes_default", {ResetOp(-5), AppendOp(Ids(0, 1030))}, Ids(0, 1024)},
        RingCase{"empty_batch", {ResetOp(3), AppendOp({})}, {}}),
    [](const auto& info) { return info.param.name; });

// A failed Get returns false and leaves item holding 77, for negative, past-the-end and extreme
// indexes alike.
TEST(Ring, GetOutsideTheRangeLeavesTheOutput)
{
    Ring ring;
    _TM_OBJ item = Item(77);
    EXPECT_FALSE(ring.Get(item, 0));
    Append(ring, {1, 2});
    for (int index : {-1, 2, 3, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(ring.Get(item, index)) << index;
        EXPECT_EQ(item.frame.id, 77u);
    }
    ring.Reset(10);
    EXPECT_FALSE(ring.Get(item, 0));
    EXPECT_EQ(ring.GetCount(), 0);
}

// Each operation, even an empty append or a Clear, sets the flag once, and TakeChanged clears it.
// Resize(2) after Reset(2) leaves it unset.
TEST(Ring, EveryChangeSetsTheFlagOnce)
{
    Ring ring;
    EXPECT_FALSE(ring.TakeChanged());
    for (const Op& op : {ResetOp(4), AppendOp({1}), AppendOp({}), ResizeOp(8), ClearOp(), ResetOp(2)}) {
        Apply(ring, op);
        EXPECT_TRUE(ring.TakeChanged()) << op.kind;
        EXPECT_FALSE(ring.TakeChanged()) << op.kind;
    }
    // Growing to no more than the present capacity changes nothing.
    Append(ring, {1});
    ring.TakeChanged();
    ring.Resize(2);
    EXPECT_FALSE(ring.TakeChanged());
}

// The guard locks again while Lock is held on the same thread; reading and appending inside it
// must not block.
TEST(Ring, LockIsRecursiveForOnePass)
{
    Ring ring;
    Append(ring, {1, 2, 3});
    ring.Lock();
    {
        Ring::CAutoLockCritical again(ring);
        EXPECT_EQ(Contents(ring), (std::vector<uint32_t>{1, 2, 3}));
        Append(ring, {4});
    }
    ring.Unlock();
    EXPECT_EQ(ring.GetCount(), 4);
}

}  // namespace
