// A channel for the send engine's tests: the application object on a folder of its own, a
// channel descriptor, its all-frames ring, a channel window that records the messages the
// worker posts and the child frame's tool flags.
#pragma once

#include "CANGlobal.h"
#include "ChannelMessages.h"
#include "CycleBuffer.h"
#include "MessageProbe.h"
#include "QtApp.h"
#include "SendThread.h"
#include "TempDir.h"
#include "TempProgramFolder.h"
#include "TransmitSeam.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <vector>

namespace sendtest {

inline CanFrame Frame(uint32_t id, bool extended = false, uint8_t sendType = 0)
{
    CanFrame frame{};
    frame.id = id;
    frame.isExtended = extended ? 1 : 0;
    frame.sendType = sendType;
    frame.hasTimestamp = 1;
    frame.dataLen = 2;
    frame.data[0] = 0x11;
    frame.data[1] = 0x22;
    return frame;
}

inline SendRequest Request(std::vector<CanFrame> frames, int count, int framesPerSend = 1, int idIncrement = 0,
                           int interval = 0, int frameInterval = 0)
{
    SendRequest request;
    request.frames = std::move(frames);
    request.count = count;
    request.framesPerSend = framesPerSend;
    request.idIncrement = idIncrement;
    request.interval = interval;
    request.frameInterval = frameInterval;
    return request;
}

class SendFixture : public testing::Test {
protected:
    static constexpr int kDevType = 4;

    SendFixture() : global(testsupport::MakeProgramFolder(dir))
    {
        transmit_seam::Reset();
        channel.channel.devType = kDevType;
        channel.channel.devIndex = 2;
        channel.channel.canIndex = 1;
    }
    ~SendFixture() override { transmit_seam::Reset(); }

    SendJob* Job(SendRequest request)
    {
        auto* job = new SendJob;
        job->channel = &channel;
        job->buffer = &ring;
        job->viewWindow = view.GetSafeHwnd();
        job->request = std::move(request);
        job->frame = ChannelFrameLink{toolOpen.data(), frameWindow};
        return job;
    }

    // Starts the job and lets the UI thread run until the worker's end has arrived.
    bool SendToEnd(SendJob* job)
    {
        sender.Start(job);
        return testsupport::PumpUntil([this] { return view.Count(WM_SEND_FINISHED) > 0; });
    }

    QApplication& app = testsupport::App();  // before the window
    testsupport::TempDir dir;
    CCANGlobal global;
    ChannelDescriptor channel;
    CCycleBuffer<_TM_OBJ> ring;
    testsupport::MessageProbe view;
    std::array<std::atomic<int>, ChannelFrameLink::kToolCount> toolOpen{};  // the child frame's
    HWND frameWindow = reinterpret_cast<HWND>(&frameWindow);
    CSendThread sender{global};
};

}  // namespace sendtest
