#include "bus_fixture.h"

#include <chrono>
#include <thread>

namespace ferrolink::testing {
namespace {

using VirtualBusTest = BusFixture;

TEST_F(VirtualBusTest, ReceiveWakesWhenAFrameArrives)
{
    StartChannel(0, 0);
    StartChannel(0, 1);
    std::vector<CanFrame> got;
    std::thread receiver([&] { got = ReceiveAll(0, 1, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Send(0, 0, Frame(0x42)), 1);
    receiver.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x42u);
}

TEST_F(VirtualBusTest, ResetWakesAWaitingReceiver)
{
    StartChannel(0, 1);
    int32_t result = -1;
    std::thread receiver([&] {
        CanFrame frame{};
        result = lib().Receive(kType, 0, 1, &frame, 1, 60000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lib().ResetCAN(kType, 0, 1);
    receiver.join();  // would hang for a minute without the wake-up
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace ferrolink::testing
