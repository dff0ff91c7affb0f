// The shared test data folder (../shared/testdata beside the checkout). A clone on its own has
// none: the tests that read it skip, naming the folder, and every other test runs as anywhere.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// In a test body: skips the test when the shared test data folder is missing.
#define SKIP_WITHOUT_SHARED_TESTDATA()                                                                                 \
    do {                                                                                                               \
        if (!std::filesystem::is_directory(KORVANE_TESTDATA_DIR))                                                      \
            GTEST_SKIP() << "needs the shared test data folder " KORVANE_TESTDATA_DIR ", which is missing";            \
    } while (false)
