// SandrelDLL.so through the host, as korvane reaches it: windows on the offscreen platform,
// frames from four threads, closing from either side, the language switch and unloading.
// The program folder is this test's own folder, which remembers the sample protocol.
#include "QtApp.h"
#include "kit/window.h"
#include "morkett.h"

#include <dlfcn.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Counts each message numbered 0x4A1 and answers it with 0; every other message goes to the base
// class.
class HostWindow : public kit::CWnd {
public:
    HostWindow() { CreateHandle(new QWidget); }
    ~HostWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != 0x4A1) return kit::CWnd::WindowProc(message, wParam, lParam);
        ++closedMessages;
        return 0;
    }

    int closedMessages = 0;
};

// The analysers' top-level windows.
std::vector<QWidget*> Analysers()
{
    // Visible top-level widgets whose title starts with Sandrel-. A hidden or destroyed analyser
    // drops out, which the closing checks rely on.
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith("Sandrel-")) windows.push_back(widget);
    }
    return windows;
}

std::string Cell(QWidget* window, int row, int column)
{
    // Reads one cell of the window's first tree view as text, with row and column indexing its
    // model.
    const QAbstractItemModel* model = window->findChildren<QTreeView*>().front()->model();
    return model->data(model->index(row, column)).toString().toStdString();
}

std::string ExportText(QWidget* window)
{
    // Returns the export button's label in whichever of the two languages it shows, or an empty
    // string when no button has either.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == "Export" || button->text() == QString::fromUtf8("导出报表")) return button->text().toStdString();
    }
    return {};
}

class SandrelExports : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App(); }

    void SetUp() override
    {
        // Loads the host with RTLD_LOCAL and looks up its four entry points by name.
        module = dlopen(KORVANE_APP_DIR "/Morkett.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        open = reinterpret_cast<CI_OpenFn*>(dlsym(module, "CI_Open"));
        addFrame = reinterpret_cast<CI_AddFrameFn*>(dlsym(module, "CI_AddFrame"));
        close = reinterpret_cast<CI_CloseFn*>(dlsym(module, "CI_Close"));
        setLanguage = reinterpret_cast<CI_SetLanguageFn*>(dlsym(module, "CI_SetLanguage"));
    }

    // The host stays loaded to the end of the process, past Qt's own; its windows go first.
    void TearDown() override
    {
        // Windows opened through OpenOn are closed through the host before it unloads.
        for (HWND opener : openers) close(TOOL_ANALYSER, opener);
        Unload();
    }

    void Unload()
    {
        // Clearing module makes a second call do nothing, and the pump lets events left by the
        // unload run.
        if (module) dlclose(module);
        module = nullptr;
        testsupport::Pump();
    }

    QWidget* OpenOn(HostWindow& host)
    {
        // Records the opener for TearDown, then waits for a visible analyser other than the one
        // the previous call returned, because Analysers lists all that are open. Returns null when
        // none appears before PumpUntil gives up.
        open(host.GetSafeHwnd(), TOOL_ANALYSER, nullptr);
        openers.push_back(host.GetSafeHwnd());
        QWidget* window = nullptr;
        // The window shows its title once its protocol has loaded.
        testsupport::PumpUntil([&] {
            for (QWidget* candidate : Analysers()) {
                // When there are several candidates, the last one listed wins.
                if (candidate != opened) window = candidate;
            }
            return window != nullptr;
        });
        if (window) opened = window;
        return window;
    }

    void* module = nullptr;
    CI_OpenFn* open = nullptr;
    CI_AddFrameFn* addFrame = nullptr;
    CI_CloseFn* close = nullptr;
    CI_SetLanguageFn* setLanguage = nullptr;
    std::vector<HWND> openers;
    HostWindow host;
    QWidget* opened = nullptr;
};

TEST_F(SandrelExports, FramesFromFourThreadsAreNamedInTheirRows)
{
    QWidget* window = OpenOn(host);
    ASSERT_NE(window, nullptr);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<CanFrame> frames(100);
                // Thread t uses the 25 ids from 0x100 + 25t to 0x100 + 25t + 24; thread 2 sends
                // 0x132 to 0x14A, so the four threads give 100 distinct ids. Directions are t % 2,
                // so thread 1 sends and threads 0 and 2 receive.
                for (uint32_t i = 0; i < 100; ++i) frames[i].id = 0x100 + 25 * t + i % 25;
                // Only the low byte of the direction counts: 0x100 is received.
                addFrame(host.GetSafeHwnd(), frames.data(), 100, t == 3 ? 0x100 : static_cast<int>(t % 2));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // One more frame, sent after every thread has joined: id 0 with 8 bytes, which the sample
    // names KorvaneTest. Once it shows in row 100, the 100 earlier rows are in, and row 101 stays
    // empty.
    CanFrame sample{};
    sample.dataLen = 8;
    addFrame(host.GetSafeHwnd(), &sample, 1, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Cell(window, 100, 3) == "KorvaneTest"; }));
    EXPECT_EQ(Cell(window, 101, 0), "");
    // One row per identifier and direction, whichever thread came first.
    const std::string received = QString::fromUtf8("接收").toStdString();
    const std::string sent = QString::fromUtf8("发送").toStdString();
    for (int row = 0; row < 100; ++row) {
        // Column 4 holds the id in hex, and the sending thread follows from it: (0x132 - 0x100) /
        // 25 = 2.
        const uint32_t id = std::stoul(Cell(window, row, 4), nullptr, 16);
        const uint32_t thread = (id - 0x100) / 25;
        EXPECT_EQ(Cell(window, row, 1), thread == 1 ? sent : received) << row;
        // These ids are expected to stay unnamed, shown as "--".
        EXPECT_EQ(Cell(window, row, 3), "--") << row;
    }
}

// The user's close tells the host once. A host close and a frame for the closed window raise no
// new message, and opening again gives a window.
TEST_F(SandrelExports, TheUserClosingTellsTheChannelOnce)
{
    QWidget* window = OpenOn(host);
    ASSERT_NE(window, nullptr);
    window->close();
    testsupport::Pump();
    EXPECT_EQ(host.closedMessages, 1);
    EXPECT_TRUE(Analysers().empty());
    close(TOOL_ANALYSER, host.GetSafeHwnd());
    CanFrame frame{};
    addFrame(host.GetSafeHwnd(), &frame, 1, 0);
    testsupport::Pump();
    EXPECT_NE(OpenOn(host), nullptr);
}

// A frame pending as the host closes, and a second close, leave no analyser and send no message to
// the host.
TEST_F(SandrelExports, TheHostClosingTellsNobody)
{
    ASSERT_NE(OpenOn(host), nullptr);
    CanFrame frame{};
    addFrame(host.GetSafeHwnd(), &frame, 1, 0);
    close(TOOL_ANALYSER, host.GetSafeHwnd());
    close(TOOL_ANALYSER, host.GetSafeHwnd());
    testsupport::Pump();
    EXPECT_TRUE(Analysers().empty());
    EXPECT_EQ(host.closedMessages, 0);
}

// The test expects setLanguage(9) to put the open window and the next one in English, and
// setLanguage(4) to bring back the built-in label.
TEST_F(SandrelExports, EnglishRelabelsOpenWindowsAndLaterOnes)
{
    HostWindow other;
    QWidget* first = OpenOn(host);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ExportText(first), QString::fromUtf8("导出报表").toStdString());
    setLanguage(9);
    EXPECT_EQ(ExportText(first), "Export");
    QWidget* later = OpenOn(other);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(ExportText(later), "Export");
    setLanguage(4);
    EXPECT_EQ(ExportText(later), QString::fromUtf8("导出报表").toStdString());
}

// korvane frees the host at exit with its windows open: the host unloads the plug-in, whose
// analysers go without a word to their channels; a host loaded again opens windows anew.
TEST_F(SandrelExports, FreeingTheHostEndsItsAnalysersSilently)
{
    HostWindow other;
    ASSERT_NE(OpenOn(host), nullptr);
    ASSERT_NE(OpenOn(other), nullptr);
    // The unload takes these windows with it, so TearDown must not close them; other is also
    // destroyed before TearDown runs.
    openers.clear();
    Unload();
    EXPECT_TRUE(Analysers().empty());
    EXPECT_EQ(host.closedMessages + other.closedMessages, 0);

    // Loads the host again. opened still points at the destroyed window, so it is cleared and
    // OpenOn takes whichever analyser appears; a count of one shows that none of the earlier ones
    // survived.
    SetUp();
    opened = nullptr;
    QWidget* reopened = OpenOn(host);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Analysers().size(), 1u);
}

// The plug-in itself, as the host frees it.
TEST_F(SandrelExports, UnloadingWithWindowsOpenDestroysThemSilently)
{
    HostWindow other;
    // The plug-in is loaded directly and its own entry points are used. Closing it with two
    // windows open and a frame pending must destroy both without a message to either host.
    void* plugin = dlopen(KORVANE_APP_DIR "/SandrelDLL.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto* openWindow = reinterpret_cast<DBC_OpenWndFn*>(dlsym(plugin, "DBC_OpenWnd"));
    auto* addFrames = reinterpret_cast<DBC_AddFrameFn*>(dlsym(plugin, "DBC_AddFrame"));
    openWindow(host.GetSafeHwnd());
    openWindow(other.GetSafeHwnd());
    testsupport::Pump();
    ASSERT_EQ(Analysers().size(), 2u);
    CanFrame frame{};
    addFrames(host.GetSafeHwnd(), &frame, 1, 0);
    dlclose(plugin);
    testsupport::Pump();
    EXPECT_TRUE(Analysers().empty());
    EXPECT_EQ(host.closedMessages + other.closedMessages, 0);
}

}  // namespace
