// A stand-in analysis host for the tests: it counts the frames CI_AddFrame is given.
#include "ferrolink.h"

#include <atomic>

namespace {
std::atomic<int> framesAdded{0};
std::atomic<int> receivedFramesAdded{0};
std::atomic<void*> lastFrameWindow{nullptr};
}  // namespace

extern "C" __attribute__((visibility("default"))) void CI_AddFrame(void* frame, const CanFrame* frames, int count,
                                                                    int direction)
{
    for (int i = 0; i < count; ++i)
        if (direction == 0 && frames[i].sendType == 0xFF) ++receivedFramesAdded;
    framesAdded += count;
    lastFrameWindow = frame;
}

// For the tests: frames given, of them received ones marked 0xFF, and the last window.
extern "C" __attribute__((visibility("default"))) void TestHost_Counts(int* added, int* received, void** window)
{
    *added = framesAdded.load();
    *received = receivedFramesAdded.load();
    *window = lastFrameWindow.load();
}
