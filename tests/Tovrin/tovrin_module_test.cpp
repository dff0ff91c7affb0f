// Tovrin.so as the host loads it: one window per channel frame, the language the host chose,
// and the close message on every close, unloading included.
#include "HostFrame.h"
#include "QtApp.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

namespace {

using tovrintest::HostFrame;

// The language value that, once passed to ED_SetLanguage, changes the captions the test counts
// from 错误信息 to ErrorInfo.
constexpr int32_t kEnglish = 9;

// Counts only visible top-level widgets with exactly this caption, so a closed or hidden window
// drops out of the count.
int ShownWindows(const char* caption)
{
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == QString::fromUtf8(caption)) ++shown;
    }
    return shown;
}

class TovrinModule : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::App();
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
        // at the first call; the application from App exists before any module window.
        m_module = dlopen(KORVANE_APP_DIR "/Tovrin.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << dlerror();
        openWnd = Bind<void(void*, uint32_t, uint32_t, uint32_t)>("ED_OpenWnd");
        closeWnd = Bind<void(void*)>("ED_CloseWnd");
        setLanguage = Bind<void(int32_t)>("ED_SetLanguage");
        // Asserting in SetUp ends the test if any export is missing, so the test bodies call the
        // pointers unchecked.
        ASSERT_TRUE(openWnd && closeWnd && setLanguage);
    }

    void TearDown() override { Unload(); }

    void Unload()
    {
        // Nulling the handle after closing lets TearDown run after an explicit Unload without
        // closing the module twice.
        if (m_module) dlclose(m_module);
        m_module = nullptr;
    }

    template <typename Function>
    Function* Bind(const char* name)
    {
        // dlsym yields null for an absent name, which the check in SetUp catches.
        return reinterpret_cast<Function*>(dlsym(m_module, name));
    }

    void (*openWnd)(void*, uint32_t, uint32_t, uint32_t) = nullptr;
    void (*closeWnd)(void*) = nullptr;
    void (*setLanguage)(int32_t) = nullptr;

private:
    void* m_module = nullptr;
};

TEST_F(TovrinModule, OpensOneWindowPerFrameAndTellsTheFrameOfEveryClose)
{
    HostFrame frameA;
    HostFrame frameB;
    openWnd(frameA.GetSafeHwnd(), 4, 0, 1);
    // A second open on the same frame, with another value in the last argument, still leaves one
    // window.
    openWnd(frameA.GetSafeHwnd(), 4, 0, 2);
    EXPECT_EQ(ShownWindows("错误信息"), 1);

    setLanguage(kEnglish);
    EXPECT_EQ(ShownWindows("ErrorInfo"), 1);
    openWnd(frameB.GetSafeHwnd(), 4, 0, 3);
    EXPECT_EQ(ShownWindows("ErrorInfo"), 2);

    closeWnd(frameA.GetSafeHwnd());
    // The repeated close on a frame already closed must not post a second close message.
    closeWnd(frameA.GetSafeHwnd());
    // Pumping delivers the posted close message before closedMessages is read.
    testsupport::Pump();
    EXPECT_EQ(frameA.closedMessages, 1);
    EXPECT_EQ(ShownWindows("ErrorInfo"), 1);

    // Unloading closes what is left, and the frame hears of it.
    Unload();
    testsupport::Pump();
    EXPECT_EQ(frameB.closedMessages, 1);
    EXPECT_EQ(frameA.closedMessages, 1);
    EXPECT_EQ(ShownWindows("ErrorInfo"), 0);
}

TEST_F(TovrinModule, HandlesThatAreNoWindowsOpenNothing)
{
    openWnd(nullptr, 4, 0, 0);
    // 0x1234 is a handle that names no window, so opening and closing it must show nothing.
    openWnd(reinterpret_cast<void*>(uintptr_t{0x1234}), 4, 0, 0);
    closeWnd(reinterpret_cast<void*>(uintptr_t{0x1234}));
    EXPECT_EQ(ShownWindows("错误信息") + ShownWindows("ErrorInfo"), 0);
}

}  // namespace
