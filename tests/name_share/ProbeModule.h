// Loads the probe shared object from a copy inside a temporary program folder.
#pragma once

#include "TempDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

// Copies the probe at PROBE_FILE into the folder as probe.so and opens that copy with all symbols
// bound at load; the destructor closes it, and function gives null for an unknown name.
class ProbeModule {
public:
    explicit ProbeModule(const testsupport::TempDir& folder)
    {
        const auto copy = folder.path() / "probe.so";
        std::filesystem::copy_file(PROBE_FILE, copy);
        handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    ~ProbeModule()
    {
        if (handle_) dlclose(handle_);
    }
    ProbeModule(const ProbeModule&) = delete;
    ProbeModule& operator=(const ProbeModule&) = delete;

    template <typename F>
    F* function(const char* name) const
    {
        return reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_ = nullptr;
};
