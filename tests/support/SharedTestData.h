// The shared test data folder (../shared/testdata beside the checkout). A clone on its own has
// none: the tests that read it skip, naming the folder, and every other test runs as anywhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

// The folder; the environment's KORVANE_TESTDATA stands in for it, so that a test can show how
// the others behave where it is missing.
inline std::filesystem::path SharedTestData()
{
    const char* folder = std::getenv("KORVANE_TESTDATA");
    return folder && *folder ? folder : KORVANE_TESTDATA_DIR;
}

}  // namespace testsupport

// In a test body: skips the test when the shared test data folder is missing.
#define SKIP_WITHOUT_SHARED_TESTDATA()                                                                                 \
    do {                                                                                                               \
        const std::filesystem::path sharedTestData = testsupport::SharedTestData();                                    \
        if (!std::filesystem::is_directory(sharedTestData))                                                            \
            GTEST_SKIP() << "needs the shared test data folder " << sharedTestData.string() << ", which is missing";   \
    } while (false)
