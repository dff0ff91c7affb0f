// The application on the offscreen platform with its program folder in a temporary folder, the
// profile kept there too, and helpers to answer its modal dialogs.
#pragma once

#include "CANGlobal.h"
#include "ChildFrame.h"
#include "KorvaneApp.h"
#include "KorvaneDoc.h"
#include "MainFrame.h"
#include "QtApp.h"
#include "Resources.h"
#include "TempDir.h"
#include "TempProgramFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace shelltest {

using testsupport::WhenModal;

// The button or check box of the widget with text, nullptr when there is none.
inline QAbstractButton* FindButton(QWidget* parent, const QString& text)
{
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// Answers the next message box with OK and keeps its text.
inline void AnswerMessageBox(std::string& text)
{
    WhenModal([&text](QWidget* box) {
        for (QWidget* child : box->findChildren<QWidget*>())
            if (child->inherits("QLabel") && !child->property("text").toString().isEmpty())
                text = child->property("text").toString().toStdString();
        box->close();
    });
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::App();
        LoadKorvaneResources();
        testsupport::UseSettingsFolder(folder.path() / "profile");
    }

    void TearDown() override
    {
        if (app) {
            if (CMainFrame* frame = app->GetMainFrame(); frame && frame->GetSafeHwnd()) frame->SendMessage(WM_CLOSE);
            app->ExitInstance();
        }
        app.reset();
        global.reset();
        testsupport::UseSettingsFolder();
    }

    // The application started on a registry of the given cfg.ini lines. Unless the test is
    // about it, the set-up of the last device type does not reopen (it would when a test sets
    // Type before the 100 ms have passed on a loaded machine).
    void Start(const std::string& registry, const std::string& korvaneIni = "", bool reopenLastDevice = false)
    {
        folder.write("cfg.ini", registry);
        if (!korvaneIni.empty()) folder.write("korvane.ini", korvaneIni);
        global = std::make_unique<CCANGlobal>(testsupport::MakeProgramFolder(folder));
        app = std::make_unique<CKorvaneApp>(*global);
        ASSERT_TRUE(app->InitInstance());
        if (!reopenLastDevice) MainFrame().KillTimer(CMainFrame::kReopenTimer);
    }

    CMainFrame& MainFrame() { return *app->GetMainFrame(); }

    // Opens channel canIndex of device index 0 of the first device, as the set-up would.
    CKorvaneDoc* OpenChannel(int canIndex, BOOL autoStart = FALSE)
    {
        app->OpenChannelDocument(TakeChannel(canIndex), autoStart);
        return global->m_documents.empty() ? nullptr : global->m_documents.back();
    }

    // The descriptor of channel canIndex of device index 0 of the first device, marked in use.
    ChannelDescriptor* TakeChannel(int canIndex)
    {
        auto channel = std::make_unique<ChannelDescriptor>();
        channel->device = global->GetDevice(0);
        channel->channel = PluginChannel{channel->device->devType, 0, canIndex, nullptr};
        global->GetChannelBitmap(channel->device->devType)[0] |= 1u << canIndex;
        global->m_channels.push_back(std::move(channel));
        return global->m_channels.back().get();
    }

    uint32_t InUse(int devType, int devIndex) { return global->GetChannelBitmap(devType)[devIndex]; }

    // Closes every channel window as its close box does, and with them their tools.
    void CloseAllChannels()
    {
        for (CKorvaneDoc* document : global->m_documents) document->GetFrame()->PostMessage(WM_CLOSE);
        EXPECT_TRUE(testsupport::PumpUntil([this] { return global->m_documents.empty(); }));
    }

    testsupport::TempDir folder;
    std::unique_ptr<CCANGlobal> global;
    std::unique_ptr<CKorvaneApp> app;
};

}  // namespace shelltest
