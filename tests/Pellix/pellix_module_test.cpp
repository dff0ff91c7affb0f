// Pellix.so as the host loads it: one window per channel frame, the language the host chose,
// and the close message on every close, unloading included.
#include "MessageProbe.h"
#include "QtApp.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace {

constexpr UINT WM_SENDFILE_CLOSED = 0x4A4;
constexpr int32_t kEnglish = 9;

// The shown top-level window with the caption, nullptr when there is none.
QWidget* ShownWindow(const char* caption)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == QString::fromUtf8(caption)) return window;
    }
    return nullptr;
}

class PellixModule : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::App();
        m_module = dlopen(KORVANE_APP_DIR "/Pellix.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        openWnd = Bind<void(void*, uint32_t, uint32_t, uint32_t)>("FSH_OpenWnd");
        closeWnd = Bind<void(void*)>("FSH_CloseWnd");
        setLanguage = Bind<void(int32_t)>("FSH_SetLanguage");
        setListener = Bind<void(uint32_t)>("FSH_SetOnSendFrmListener");
        ASSERT_TRUE(openWnd && closeWnd && setLanguage && setListener);
    }

    void TearDown() override { Unload(); }

    void Unload()
    {
        if (m_module) dlclose(m_module);
        m_module = nullptr;
    }

    template <typename Function>
    Function* Bind(const char* name)
    {
        return reinterpret_cast<Function*>(dlsym(m_module, name));
    }

    void (*openWnd)(void*, uint32_t, uint32_t, uint32_t) = nullptr;
    void (*closeWnd)(void*) = nullptr;
    void (*setLanguage)(int32_t) = nullptr;
    void (*setListener)(uint32_t) = nullptr;

private:
    void* m_module = nullptr;
};

TEST_F(PellixModule, OpensOneWindowPerFrameAndTellsTheFrameOfEveryClose)
{
    testsupport::MessageProbe frameA;
    testsupport::MessageProbe frameB;
    openWnd(frameA.GetSafeHwnd(), 4, 0, 1);
    openWnd(frameA.GetSafeHwnd(), 4, 0, 2);
    EXPECT_NE(ShownWindow("CAN[设备:0 通道:1]-文件发送"), nullptr);
    EXPECT_EQ(ShownWindow("CAN[设备:0 通道:2]-文件发送"), nullptr);

    setLanguage(kEnglish);
    setListener(1);
    EXPECT_NE(ShownWindow("CAN[Dev:0 Channel:1]-Pellix"), nullptr);
    openWnd(frameB.GetSafeHwnd(), 4, 1, 3);
    EXPECT_NE(ShownWindow("CAN[Dev:1 Channel:3]-Pellix"), nullptr);

    closeWnd(frameA.GetSafeHwnd());
    closeWnd(frameA.GetSafeHwnd());
    testsupport::Pump();
    EXPECT_EQ(frameA.Count(WM_SENDFILE_CLOSED), 1);
    EXPECT_EQ(frameB.Count(WM_SENDFILE_CLOSED), 0);
    EXPECT_EQ(ShownWindow("CAN[Dev:0 Channel:1]-Pellix"), nullptr);

    Unload();
    testsupport::Pump();
    EXPECT_EQ(frameB.Count(WM_SENDFILE_CLOSED), 1);
    EXPECT_EQ(ShownWindow("CAN[Dev:1 Channel:3]-Pellix"), nullptr);
}

TEST_F(PellixModule, IgnoresFramesThatAreNoWindows)
{
    HWND gone = nullptr;
    {
        testsupport::MessageProbe closed;
        gone = closed.GetSafeHwnd();
    }
    openWnd(nullptr, 4, 0, 0);
    openWnd(gone, 4, 0, 0);
    closeWnd(gone);
    closeWnd(nullptr);
    EXPECT_EQ(ShownWindow("CAN[设备:0 通道:0]-文件发送"), nullptr);
}

}  // namespace
