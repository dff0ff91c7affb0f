// The file-sender window on the offscreen platform, opened through the application object for
// a stand-in channel frame; it sends on channel 0 of the virtual device, channel 1 receives.
#pragma once

#include "Deadline.h"
#include "MessageProbe.h"
#include "ModalAnswers.h"
#include "PellixApp.h"
#include "PellixBus.h"
#include "QtApp.h"
#include "TempDir.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pellixtest {

// A pause the send thread waits out only when it is woken: a send started with it stays after
// its first batch until it is cancelled or closed.
inline const char* const kEndlessPause = "4294967295";

class FileSendTest : public testing::Test {
protected:
    FileSendTest()
    {
        StartChannel(kSender);
        StartChannel(kReceiver);
        window = Open(host);
    }

    CDlgFileSend* Open(const testsupport::MessageProbe& frame, uint32_t canIndex = kSender)
    {
        app.OpenWindow(frame.GetSafeHwnd(), {kDeviceType, kDeviceIndex, canIndex});
        CDlgFileSend* opened = app.FindWindow(frame.GetSafeHwnd());
        EXPECT_NE(opened, nullptr);
        return opened;
    }

    std::string File(const char* name, const std::string& bytes) { return dir.write(name, bytes); }

    // What the user types or picks; a typed text changes the edit as typing does.
    static void Type(CDlgFileSend* target, UINT id, const std::string& text) { target->SetDlgItemText(id, text); }
    static void Choose(CDlgFileSend* target, UINT id, int item)
    {
        auto* list = target->GetDlgItemAs<QComboBox>(id);
        list->setCurrentIndex(item);
        emit list->activated(item);
    }
    static void Click(CDlgFileSend* target, UINT id) { target->GetDlgItemAs<QPushButton>(id)->click(); }

    // Sends path as kind with frames per send and the pause typed as given.
    void StartSend(const std::string& path, FileKind kind, const char* framesPerSend = "10", const char* pause = "1",
                   CDlgFileSend* target = nullptr)
    {
        target = target ? target : window;
        Choose(target, IDC_FILE_KIND, kind);
        Type(target, IDC_FILE_PATH, path);
        Type(target, IDC_FRAMES_PER_SEND, framesPerSend);
        Type(target, IDC_PAUSE, pause);
        Click(target, IDC_SEND);
    }

    // Lets the window run until its send has ended and its message was answered.
    bool WaitUntilIdle(CDlgFileSend* target = nullptr)
    {
        target = target ? target : window;
        return testsupport::PumpUntil([&] { return !target->IsSending(); }, std::chrono::minutes(2));
    }

    // Takes frames from the receiver until count have come or limit has passed; the frames taken.
    std::vector<CanFrame> Receive(std::size_t count, std::chrono::milliseconds limit = testsupport::kWaitLimit)
    {
        std::vector<CanFrame> frames;
        for (const testsupport::Deadline deadline(limit); frames.size() < count && !deadline.Passed();) {
            const std::vector<CanFrame> more = Received(kReceiver, 100);
            frames.insert(frames.end(), more.begin(), more.end());
        }
        return frames;
    }

    std::string Text(UINT id) const { return window->GetDlgItemText(id); }
    bool Shown(UINT id) const { return window->GetDlgItem(id)->isVisible(); }
    int ProgressPosition() const { return window->GetDlgItemAs<QProgressBar>(IDC_PROGRESS)->value(); }
    int Count(UINT message) const { return host.Count(message); }

    QApplication& qtApp = testsupport::App();
    OpenDevice device;
    testsupport::TempDir dir;
    testsupport::ModalAnswers boxes;
    testsupport::MessageProbe host;
    CPellixApp app;  // closes its windows first
    CDlgFileSend* window = nullptr;
};

}  // namespace pellixtest
