// Pellix.so as the host loads it: one window per channel frame, the language the host chose,
// the close message on every close, unloading included, and boxes that block their own window.
#include "MessageProbe.h"
#include "QtApp.h"
#include "WindowClicks.h"
#include "kit/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace {

constexpr UINT WM_SENDFILE_CLOSED = 0x4A4;
constexpr int32_t kEnglish = 9;
constexpr int kFilePathEdit = 1005;
constexpr int kSendButton = 1002;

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

// How a box of the file sender ends while it waits for its answer.
enum class BoxEnd { Answered, WindowClosed, ToolUnloaded };

struct BoxCase {
    const char* name;
    BoxEnd end;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class PellixBoxTest : public PellixModule, public testing::WithParamInterface<BoxCase> {};

// "打开文件失败", like every box of the file sender, blocks its own window alone: another window
// takes a click meanwhile. The window may close, or the tool unload, while the box waits for its
// answer (the channel closed, the program ended): nothing crashes, and the frame hears of the
// close once.
TEST_P(PellixBoxTest, ABoxBlocksItsWindowAloneAndMayOutliveIt)
{
    testsupport::MessageProbe frame;
    openWnd(frame.GetSafeHwnd(), 4, 0, 1);
    QWidget* window = ShownWindow("CAN[设备:0 通道:1]-文件发送");
    ASSERT_NE(window, nullptr);
    auto* dialog = dynamic_cast<kit::CDialog*>(kit::CWnd::FromWidget(window));
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(kFilePathEdit, "/nonexistent/frames.can");
    QPushButton other("Other");
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    std::string text;
    bool blocksItsWindow = false;
    testsupport::WhenModal([&](QWidget* box) {
        text = qobject_cast<QMessageBox*>(box)->text().toStdString();
        blocksItsWindow = box->windowModality() == Qt::WindowModal && box->parentWidget() == window;
        testsupport::ClickThroughTheWindowSystem(&other);
        switch (GetParam().end) {
        case BoxEnd::Answered: qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); break;
        case BoxEnd::WindowClosed: closeWnd(frame.GetSafeHwnd()); break;
        case BoxEnd::ToolUnloaded:
            Unload();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();  // the tool waits for it
            break;
        }
    });
    dialog->GetDlgItemAs<QPushButton>(kSendButton)->click();
    EXPECT_EQ(text, "打开文件失败");
    EXPECT_TRUE(blocksItsWindow);
    EXPECT_EQ(otherClicks, 1);
    if (GetParam().end == BoxEnd::Answered) closeWnd(frame.GetSafeHwnd());
    // The button was clicked from outside any event loop: the tool's deferred release is carried
    // out on request, as the application's loop does when it ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return ShownWindow("CAN[设备:0 通道:1]-文件发送") == nullptr && frame.Count(WM_SENDFILE_CLOSED) > 0; }));
    testsupport::Pump();
    EXPECT_EQ(frame.Count(WM_SENDFILE_CLOSED), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, PellixBoxTest,
                         testing::Values(BoxCase{"answered", BoxEnd::Answered},
                                         BoxCase{"window_closed_meanwhile", BoxEnd::WindowClosed},
                                         BoxCase{"tool_unloaded_meanwhile", BoxEnd::ToolUnloaded}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
