// What the stand-in analysis host (test_host.cpp, at TEST_HOST_FILE) was given so far.
#pragma once

#include <dlfcn.h>

namespace testhost {

struct Seen {
    int frames = -1;         // in all; -1 while the host is not loaded
    void* window = nullptr;  // of the last call
};

inline Seen Counts()
{
    Seen seen;
    void* module = dlopen(TEST_HOST_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return seen;
    using CountsFn = void(int*, int*, void**);
    int received = 0;
    if (auto* counts = reinterpret_cast<CountsFn*>(dlsym(module, "TestHost_Counts")))
        counts(&seen.frames, &received, &seen.window);
    dlclose(module);
    return seen;
}

}  // namespace testhost
