// Sections of ferrolink.ini that cannot serve a device: the device does not open, and the
// library says why on standard error, once for each device.
#include "bus_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ferrolink::testing {
namespace {

struct BadSectionCase {
    const char* name;
    const char* section;  // the body of [Type4]
    const char* named;    // what the message must name
};

void PrintTo(const BadSectionCase& c, std::ostream* os) { *os << c.name; }

class BadSectionTest : public BusFixture, public ::testing::WithParamInterface<BadSectionCase> {
protected:
    void SetUp() override { MakeLibrary(std::string("[Virtual]\nPacing=0\n[Type4]\n") + GetParam().section); }

    // Tries to open the device; what the library wrote to standard error meanwhile.
    std::string OpenAndCaptureErrors(uint32_t devIndex)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(lib().OpenDevice(kType, devIndex, 0), 0u);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_P(BadSectionTest, DeviceDoesNotOpenAndTheLibrarySaysWhyOncePerDevice)
{
    const std::string first = OpenAndCaptureErrors(0);
    EXPECT_NE(first.find("device type 4, index 0"), std::string::npos) << first;
    EXPECT_NE(first.find(dir_.file("ferrolink.ini") + " [Type4] " + GetParam().named), std::string::npos) << first;
    EXPECT_EQ(OpenAndCaptureErrors(0), "");  // korvane tries again: the same reason is not repeated
    EXPECT_NE(OpenAndCaptureErrors(1).find("device type 4, index 1"), std::string::npos);
    EXPECT_EQ(lib().OpenDevice(5, 0, 0), 1u);  // types without a section stay virtual
}

INSTANTIATE_TEST_SUITE_P(
    Typos, BadSectionTest,
    ::testing::Values(
        BadSectionCase{"misspelt_backend", "Backend=qtcanbuss\n", "Backend=qtcanbuss: must be virtual or qtcanbus"},
        BadSectionCase{"unknown_backend", "Backend=nosuch\n", "Backend=nosuch"},
        BadSectionCase{"plugin_not_installed", "Backend=qtcanbus\nPlugin=nosuchplugin\n",
                       "Plugin=nosuchplugin: no such Qt CAN bus plug-in (installed: "},
        BadSectionCase{"qtcanbus_without_plugin", "Backend=qtcanbus\n", "Plugin: missing"},
        BadSectionCase{"negative_channel_count", "Channels=-3\n", "Channels=-3: not a number from 1 to 8"},
        BadSectionCase{"channel_count_not_a_number", "Channels=x\n", "Channels=x"},
        BadSectionCase{"no_channels", "Channels=0\n", "Channels=0"},
        BadSectionCase{"too_many_channels", "Channels=9\n", "Channels=9"},
        BadSectionCase{"every_problem_named", "Backend=nosuch\nChannels=99\n",
                       "Backend=nosuch: must be virtual or qtcanbus; [Type4] Channels=99"},
        BadSectionCase{"unknown_filter", "Filter=range\n", "Filter=range: must be sja1000 or ranges"}));

TEST(GoodSectionTest, BackendNamesIgnoreCaseAndEmptyValuesKeepTheirDefaults)
{
    testsupport::TempDir dir;
    Library library(dir.write("ferrolink.ini", "[Type4]\nBackend=Virtual\nChannels=8\nFilter=Ranges\n"
                                               "[Type5]\nBackend=\nChannels=\nFilter=\n"));
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(library.OpenDevice(4, 0, 0), 1u);
    ASSERT_EQ(library.OpenDevice(5, 0, 0), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    CanBoardInfo info{};
    ASSERT_EQ(library.ReadBoardInfo(4, 0, &info), 1u);
    EXPECT_EQ(info.canCount, 8);
    ASSERT_EQ(library.ReadBoardInfo(5, 0, &info), 1u);
    EXPECT_EQ(info.canCount, 4);
}

}  // namespace
}  // namespace ferrolink::testing
