// The tool windows as korvane opens them through the host of the program folder, on the offscreen
// platform: the analyser, the recorder, Ostrel, the error display and the file sender each open
// over the main window below its toolbars and several cascade; in both languages every text of
// the analyser, Ostrel, the error display and the file sender shows whole at the window's size.
// This test's own folder is the program folder the tools see: it remembers the sample protocol
// and holds the analyser's language libraries.
#include "ChannelFrameStandIn.h"
#include "ModalAnswers.h"
#include "TempDir.h"
#include "TextFit.h"
#include "morkett.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kChinese = 4;
constexpr int32_t kEnglish = 9;

struct ToolCase {
    const char* name;
    int kind;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

const ToolCase kAnalyser{"analyser", TOOL_ANALYSER};
const ToolCase kRecorder{"recorder", TOOL_RECORDER};
const ToolCase kOstrel{"ostrel", TOOL_OSTREL};
const ToolCase kErrorDisplay{"error_display", TOOL_ERROR_DISPLAY};
const ToolCase kFileSender{"file_sender", TOOL_FILE_SENDER};

std::set<QWidget*> ShownWindows()
{
    std::set<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) shown.insert(window);
    return shown;
}

class ToolWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        module = dlopen(KORVANE_APP_DIR "/Morkett.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        open = reinterpret_cast<CI_OpenFn*>(dlsym(module, "CI_Open"));
        close = reinterpret_cast<CI_CloseFn*>(dlsym(module, "CI_Close"));
        setLanguage = reinterpret_cast<CI_SetLanguageFn*>(dlsym(module, "CI_SetLanguage"));
    }

    void TearDown() override
    {
        for (int kind : opened) close(kind, channel.Host());
        if (module) dlclose(module);
        testsupport::Pump();
    }

    // Opens the tool of kind on the channel, as the channel frame does, and gives its window;
    // the recorder records to a file of the test's folder.
    QWidget* Open(int kind)
    {
        const std::set<QWidget*> before = ShownWindows();
        if (kind == TOOL_RECORDER) {
            testsupport::WhenModal([this](QWidget* modal) {
                testsupport::ChooseFile(*qobject_cast<QFileDialog*>(modal), folder.file("recording.can"));
            });
        }
        EXPECT_EQ(open(channel.Host(), kind, ParameterOf(kind)), CI_OPEN_STARTED);
        opened.push_back(kind);
        QWidget* window = nullptr;
        testsupport::PumpUntil([&] {
            for (QWidget* shown : ShownWindows())
                if (!before.contains(shown) && !qobject_cast<QFileDialog*>(shown)) window = shown;
            return window != nullptr;
        });
        testsupport::Pump();
        return window;
    }

    // What the channel frame hands the host with each kind.
    void* ParameterOf(int kind)
    {
        switch (kind) {
        case TOOL_OSTREL: return &bitRate;
        case TOOL_ERROR_DISPLAY:
        case TOOL_FILE_SENDER: return channelIds;
        default: return nullptr;
        }
    }

    testsupport::ChannelFrameStandIn channel;
    testsupport::TempDir folder;
    uint32_t bitRate = 500000;
    uint32_t channelIds[3] = {4, 0, 0};
    void* module = nullptr;
    CI_OpenFn* open = nullptr;
    CI_CloseFn* close = nullptr;
    CI_SetLanguageFn* setLanguage = nullptr;
    std::vector<int> opened;
};

class ToolWindowPlacement : public ToolWindowsTest, public testing::WithParamInterface<ToolCase> {};

// Centred on the main window's part below the toolbars as far as the window fits in it and on
// the screen; never over the toolbars.
TEST_P(ToolWindowPlacement, OpensOverTheMainWindowBelowItsToolbars)
{
    QWidget* window = Open(GetParam().kind);
    ASSERT_NE(window, nullptr);
    const QRect placed = window->frameGeometry();
    const QRect area = channel.AreaBelowToolBars();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(placed.top(), area.top());
    EXPECT_GE(placed.left(), screen.left());
    if (placed.width() <= area.width()) EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
    if (placed.height() <= area.height()) EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 1);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolWindowPlacement,
                         testing::Values(kAnalyser, kRecorder, kOstrel, kErrorDisplay, kFileSender),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolWindowsTest, FiveToolsOpenOneAfterAnotherCascadeBelowTheToolbars)
{
    const QRect area = channel.AreaBelowToolBars();
    std::set<std::pair<int, int>> corners;
    for (const ToolCase& tool : {kAnalyser, kRecorder, kOstrel, kErrorDisplay, kFileSender}) {
        QWidget* window = Open(tool.kind);
        ASSERT_NE(window, nullptr) << tool.name;
        const QRect placed = window->frameGeometry();
        EXPECT_GE(placed.top(), area.top()) << tool.name;
        EXPECT_TRUE(corners.insert({placed.left(), placed.top()}).second) << tool.name << " covers another's corner";
    }
}

struct TextCase {
    const char* name;
    ToolCase tool;
    int32_t language;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolWindowTexts : public ToolWindowsTest, public testing::WithParamInterface<TextCase> {};

TEST_P(ToolWindowTexts, EveryTextShowsWhole)
{
    QWidget* window = Open(GetParam().tool.kind);
    ASSERT_NE(window, nullptr);
    setLanguage(GetParam().language);
    testsupport::Pump();
    EXPECT_EQ(testsupport::CutTexts(*window), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolWindowTexts,
                         testing::Values(TextCase{"analyser_chinese", kAnalyser, kChinese},
                                         TextCase{"analyser_english", kAnalyser, kEnglish},
                                         TextCase{"ostrel_chinese", kOstrel, kChinese},
                                         TextCase{"ostrel_english", kOstrel, kEnglish},
                                         TextCase{"error_display_chinese", kErrorDisplay, kChinese},
                                         TextCase{"error_display_english", kErrorDisplay, kEnglish},
                                         TextCase{"file_sender_chinese", kFileSender, kChinese},
                                         TextCase{"file_sender_english", kFileSender, kEnglish}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
