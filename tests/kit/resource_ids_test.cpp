// The id header made from a module's resources at build time: a name that stands on a control
// of two dialogs gives one constant, and a name that stands on two ids stops the build.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::TempDir;

struct IdsCase {
    const char* name;
    const char* resources;
    bool made;
    const char* constants;  // the header after its two opening lines
};

void PrintTo(const IdsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResourceIds : public testing::TestWithParam<IdsCase> {};

TEST_P(ResourceIds, NameEachIdOnce)
{
    const IdsCase& c = GetParam();
    const TempDir dir;
    const std::string input = dir.write("module.xml", c.resources);
    const std::string output = dir.file("moduleIds.h");
    const std::string command = std::string(KORVANE_CMAKE_COMMAND) + " -DINPUT=" + input + " -DOUTPUT=" + output +
                                " -P " + KORVANE_SOURCE_DIR + "/cmake/ResourceIds.cmake > /dev/null 2>&1";

    EXPECT_EQ(std::system(command.c_str()) == 0, c.made);
    const std::string header = TempDir::read(output);
    if (c.made) {
        EXPECT_EQ(header, std::string("// Generated from module.xml; do not edit.\n#pragma once\n\n") + c.constants);
    } else {
        EXPECT_EQ(header, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, ResourceIds,
                         testing::Values(IdsCase{"control_of_two_dialogs",
                                                 R"(<resource>
  <dialog id="146" name="IDD_BASIC"><control class="BUTTON" id="1017" name="IDC_SEND"/></dialog>
  <dialog id="147" name="IDD_LIST"><control class="BUTTON" id="1017" name="IDC_SEND"/></dialog>
</resource>)",
                                                 true,
                                                 "inline constexpr unsigned IDD_BASIC = 146;\n"
                                                 "inline constexpr unsigned IDC_SEND = 1017;  // BUTTON\n"
                                                 "inline constexpr unsigned IDD_LIST = 147;\n"},
                                         IdsCase{"one_name_on_two_ids",
                                                 R"(<resource>
  <dialog id="146"><control class="BUTTON" id="1017" name="IDC_SEND"/></dialog>
  <dialog id="147"><control class="BUTTON" id="1018" name="IDC_SEND"/></dialog>
</resource>)",
                                                 false, ""}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
