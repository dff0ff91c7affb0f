// The host's own tools on the offscreen platform: the recorder's answers to CI_Open, its
// status window and failure message, and the Ostrel window's figures, language and close.
#include "FileSizeLimit.h"
#include "KeysOnControls.h"
#include "MessageProbe.h"
#include "MorkettIds.h"
#include "NestedXml.h"
#include "OwnTools.h"
#include "PaintedCells.h"
#include "PaintedTexts.h"
#include "PipeReader.h"
#include "QtApp.h"
#include "TempDir.h"
#include "kit/report_model.h"
#include "morkett.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>

using namespace morkett;
using testsupport::MessageProbe;
using testsupport::WhenModal;

namespace {

// Answers the next message box with OK and keeps its text.
void AnswerBox(std::string& text)
{
    WhenModal(
        [&text](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text().toStdString();
            qobject_cast<QMessageBox*>(box)->accept();
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
}

// Chooses path in the save dialog, and agrees to replace the file when it exists.
void SaveAs(const std::string& path)
{
    std::error_code unreadable;  // a name too long for the system is no file
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, unreadable));
    WhenModal([path, exists](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(files, "accept");
        if (exists) {
            WhenModal([](QWidget* question) { qobject_cast<QMessageBox*>(question)->button(QMessageBox::Yes)->click(); });
        }
    });
}

void CancelSaving()
{
    WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
}

std::string Label(kit::CDialog& window, int id)
{
    return window.GetDlgItemText(id);
}

class OwnToolsTest : public testing::Test {
protected:
    HWND Frame(int i) { return frames_[i].GetSafeHwnd(); }

    static std::vector<CanFrame> Frames(uint32_t first, int count, uint8_t dataLen = 8)
    {
        std::vector<CanFrame> frames(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[i].id = first + static_cast<uint32_t>(i);
            frames[i].dataLen = dataLen;
        }
        return frames;
    }

    QApplication& app_ = testsupport::App();  // before the first widget
    testsupport::TempDir dir_;
    MessageProbe frames_[2];
    ChannelTools channels_;
    OwnTools tools_{channels_};
};

TEST_F(OwnToolsTest, RecorderAnswersAsTheChannelFrameExpects)
{
    const std::string path = dir_.file("first.can");
    CancelSaving();
    EXPECT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_NOTHING_STARTED);
    EXPECT_EQ(tools_.GetRecorderWindow(Frame(0)), nullptr);

    SaveAs(path);
    ASSERT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_STARTED);
    RecorderWindow* window = tools_.GetRecorderWindow(Frame(0));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetWidget()->isVisible());
    EXPECT_EQ(window->GetDlgItemAs<QLabel>(IDC_RECORDER_FILE)->toolTip().toStdString(), path);
    // Recording already: nothing new, and no dialog.
    EXPECT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_NOTHING_STARTED);

    SaveAs(path);  // the file the first channel writes
    EXPECT_EQ(tools_.OpenRecorder(Frame(1)), CI_OPEN_FILE_IN_USE);
    SaveAs("/proc/korvane-test.can");  // no file can be made there
    std::string refusal;
    AnswerBox(refusal);
    EXPECT_EQ(tools_.OpenRecorder(Frame(1)), CI_OPEN_NOTHING_STARTED);
    EXPECT_EQ(refusal.substr(0, refusal.find('\n')), "无法创建文件 /proc/korvane-test.can，实时保存未开始。");
    EXPECT_EQ(tools_.GetRecorderWindow(Frame(1)), nullptr);

    const std::vector<CanFrame> frames = Frames(0x100, 50);
    channels_.AddFrame(Frame(0), frames.data(), 50, 0);
    channels_.AddFrame(Frame(0), frames.data(), 20, 1);
    tools_.CloseRecorder(Frame(0));
    EXPECT_EQ(tools_.GetRecorderWindow(Frame(0)), nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 20u + 70u * sizeof(CanFrame));
    EXPECT_FALSE(channels_.IsRecordingTo(path));
    tools_.CloseRecorder(Frame(0));  // not recording: nothing
}

TEST_F(OwnToolsTest, StatusWindowCountsWrittenFramesAndHasNoCloseBox)
{
    SaveAs(dir_.file("counted.can"));
    ASSERT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_STARTED);
    RecorderWindow* window = tools_.GetRecorderWindow(Frame(0));
    EXPECT_FALSE(window->GetWidget()->windowFlags() & Qt::WindowCloseButtonHint);
    const std::vector<CanFrame> frames = Frames(1, 100);
    for (int i = 0; i < 30; ++i) channels_.AddFrame(Frame(0), frames.data(), 100, 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Label(*window, IDC_RECORDER_WRITTEN) == "3000"; }));
    EXPECT_EQ(Label(*window, IDC_RECORDER_DROPPED), "0");
    tools_.CloseRecorder(Frame(0));
}

// What is under the recording's name as it starts.
enum class UnderTheName { FullDevice, NothingOnAFullDisk, PipeWhoseReaderLeaves };

struct WriteFailureCase {
    const char* label;
    UnderTheName under;
    const char* reason;  // the system's
    const char* ending;  // of the message before the reason
};

void PrintTo(const WriteFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class RecorderWriteFailure : public OwnToolsTest, public testing::WithParamInterface<WriteFailureCase> {};

// As written, a recording dropped where no file had its name said that the file of the name was
// kept, and a pipe whose reader left part-way killed the program with SIGPIPE.
TEST_P(RecorderWriteFailure, StopsTheRecordingWithAMessageNamingTheFile)
{
    const WriteFailureCase& c = GetParam();
    // Every write to this device fails as on a full disk.
    if (c.under == UnderTheName::FullDevice && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string path = dir_.file("recording.can");
    if (c.under == UnderTheName::FullDevice) std::filesystem::create_symlink("/dev/full", path);
    std::optional<testsupport::PipeReader> reader;
    if (c.under == UnderTheName::PipeWhoseReaderLeaves) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader.emplace(path);
        reader->LeaveWhenHolding(20 + sizeof(CanFrame));  // the file's header and a frame
        // korvane, which hosts the recorder, ignores SIGPIPE from its start.
        std::signal(SIGPIPE, SIG_IGN);
    }
    std::optional<testsupport::FileSizeLimit> fullDisk;
    if (c.under == UnderTheName::NothingOnAFullDisk) fullDisk.emplace(10);  // less than the header
    SaveAs(path);
    ASSERT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_STARTED);
    std::string message;
    AnswerBox(message);
    // About 10 KB, more than the pipe holds.
    const std::vector<CanFrame> frames = Frames(0x100, 400);
    channels_.AddFrame(Frame(0), frames.data(), static_cast<int>(frames.size()), 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return tools_.GetRecorderWindow(Frame(0)) == nullptr; }));
    fullDisk.reset();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(c.ending) + "\n"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_FALSE(channels_.IsRecordingTo(path));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, c.under == UnderTheName::NothingOnAFullDisk ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{"recording.can"});
    if (c.under == UnderTheName::PipeWhoseReaderLeaves) EXPECT_TRUE(std::filesystem::is_fifo(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecorderWriteFailure,
    testing::Values(WriteFailureCase{"on_a_device", UnderTheName::FullDevice, "No space left on device",
                                     "未保存任何帧；已有的同名文件保持不变。"},
                    WriteFailureCase{"under_a_new_name", UnderTheName::NothingOnAFullDisk, "File too large",
                                     "实时保存已停止，未保存任何帧。"},
                    WriteFailureCase{"into_a_pipe_whose_reader_leaves_part_way", UnderTheName::PipeWhoseReaderLeaves,
                                     "Broken pipe", "未保存任何帧；已有的同名文件保持不变。"}),
    [](const auto& info) { return info.param.label; });

// As written, a name over the system's limit started a recording that took every frame into its
// hidden file and lost them all when it stopped: the recorder refuses it at once with its box,
// as any file that cannot be created, and nothing is written. The file dialog counts characters,
// not bytes: such names are of wide characters.
TEST_F(OwnToolsTest, ANameTooLongForTheSystemStartsNoRecording)
{
    for (const std::string& name : {testsupport::Repeat("错", 84) + ".can", testsupport::Repeat("错", 99) + ".can"}) {
        const std::string path = dir_.file(name);
        SaveAs(path);
        std::string message;
        AnswerBox(message);  // the refusal, or the failure at the stop of a recording started
        const char opened = tools_.OpenRecorder(Frame(0));
        EXPECT_EQ(opened, CI_OPEN_NOTHING_STARTED) << name;
        EXPECT_EQ(tools_.GetRecorderWindow(Frame(0)), nullptr);
        const std::vector<CanFrame> frames = Frames(0x100, 50);
        channels_.AddFrame(Frame(0), frames.data(), 50, 0);
        if (opened == CI_OPEN_STARTED) tools_.CloseRecorder(Frame(0));
        EXPECT_NE(message.find("无法创建文件 " + path + "，实时保存未开始。\n"), std::string::npos) << message;
        EXPECT_NE(message.find("File name too long"), std::string::npos) << message;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// A box of the recorder is the channel window's: the save dialog and the refusal of a file that
// cannot be created at the start, the failure message at the end. The channel window goes while
// it is open: the box goes with it, and the recorder leaves the window alone (AddressSanitizer
// catches a touch).
enum class RecorderBox { SaveDialog, Refusal, FailureMessage };

class RecorderBoxWhoseChannelWindowGoes : public OwnToolsTest, public testing::WithParamInterface<RecorderBox> {};

TEST_P(RecorderBoxWhoseChannelWindowGoes, LeavesTheWindowAlone)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const HWND frame = Frame(0);
    bool boxSeen = false;
    const auto closeChannel = [&](QWidget*) {
        boxSeen = true;
        frames_[0].DestroyWindow();
    };
    if (GetParam() == RecorderBox::SaveDialog) {
        WhenModal(closeChannel);
        EXPECT_EQ(tools_.OpenRecorder(frame), CI_OPEN_NOTHING_STARTED);
    } else if (GetParam() == RecorderBox::Refusal) {
        SaveAs("/proc/korvane-test.can");  // no file can be made there
        WhenModal(closeChannel, [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
        EXPECT_EQ(tools_.OpenRecorder(frame), CI_OPEN_NOTHING_STARTED);
    } else {
        const std::string path = dir_.file("full.can");
        std::filesystem::create_symlink("/dev/full", path);
        SaveAs(path);
        ASSERT_EQ(tools_.OpenRecorder(frame), CI_OPEN_STARTED);
        WhenModal(closeChannel);
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return boxSeen && !tools_.GetRecorderWindow(frame); }));
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(channels_.IsRecordingTo(dir_.file("full.can")));
}

INSTANTIATE_TEST_SUITE_P(Boxes, RecorderBoxWhoseChannelWindowGoes,
                         testing::Values(RecorderBox::SaveDialog, RecorderBox::Refusal, RecorderBox::FailureMessage),
                         [](const auto& info) {
                             switch (info.param) {
                             case RecorderBox::SaveDialog: return "save_dialog";
                             case RecorderBox::Refusal: return "refusal";
                             default: return "failure_message";
                             }
                         });

TEST_F(OwnToolsTest, RecorderFollowsTheLanguage)
{
    SaveAs(dir_.file("language.can"));
    ASSERT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_STARTED);
    RecorderWindow* window = tools_.GetRecorderWindow(Frame(0));
    EXPECT_EQ(window->GetWindowText(), "实时保存");
    tools_.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(window->GetWindowText(), "Real-time recording");
    EXPECT_EQ(Label(*window, IDC_RECORDER_WRITTEN_LABEL), "Frames written:");
    tools_.CloseRecorder(Frame(0));
}

TEST_F(OwnToolsTest, OstrelShowsTheChannelsFigures)
{
    const uint32_t bitRate = 500000;
    ASSERT_EQ(tools_.OpenOstrel(Frame(0), &bitRate), CI_OPEN_STARTED);
    OstrelWindow* window = tools_.GetOstrelWindow(Frame(0));
    ASSERT_NE(window, nullptr);
    const std::vector<CanFrame> frames = Frames(0x10, 40);
    channels_.AddFrame(Frame(0), frames.data(), 40, 0);
    channels_.AddFrame(Frame(0), frames.data(), 10, 1);
    channels_.AddFrame(Frame(1), frames.data(), 10, 1);  // another channel
    window->Refresh();
    EXPECT_EQ(Label(*window, IDC_OSTREL_RECEIVED), "40");
    EXPECT_EQ(Label(*window, IDC_OSTREL_TRANSMITTED), "10");
    EXPECT_EQ(Label(*window, IDC_OSTREL_BIT_RATE), "500 kbit/s");
    kit::ReportModel* list = kit::ReportModelOf(window->GetDlgItem(IDC_OSTREL_IDENTIFIERS));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 40);
    EXPECT_EQ(list->data(list->index(0, kColumnId), Qt::DisplayRole).toString(), "0x00000010");
    EXPECT_EQ(list->data(list->index(0, kColumnCount), Qt::DisplayRole).toString(), "2");
    tools_.CloseOstrel(Frame(0));
}

// While frames of the same identifiers flow the table keeps its rows; every refresh shows the
// figures of that moment on screen, and a language change the new language's texts.
TEST_F(OwnToolsTest, OstrelTableShowsTheFiguresOfEveryRefresh)
{
    const uint32_t bitRate = 500000;
    ASSERT_EQ(tools_.OpenOstrel(Frame(0), &bitRate), CI_OPEN_STARTED);
    OstrelWindow* window = tools_.GetOstrelWindow(Frame(0));
    ASSERT_NE(window, nullptr);
    auto* list = qobject_cast<QAbstractItemView*>(window->GetDlgItem(IDC_OSTREL_IDENTIFIERS));
    ASSERT_NE(list, nullptr);
    testsupport::PaintedCells counts(*list, kColumnCount);
    testsupport::PaintedCells formats(*list, kColumnFormat);
    const std::vector<CanFrame> frames = Frames(0x10, 3);
    for (int round = 1; round <= 3; ++round) {
        channels_.AddFrame(Frame(0), frames.data(), 3, 0);
        window->Refresh();
        const std::string expected = std::to_string(round);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return counts.At(0) == expected && counts.At(2) == expected; }))
            << "round " << round << " shows " << counts.At(0) << " and " << counts.At(2);
    }
    EXPECT_EQ(formats.At(0), "标准帧");
    tools_.SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return formats.At(0) == "Standard"; })) << formats.At(0);
    tools_.CloseOstrel(Frame(0));
}

TEST_F(OwnToolsTest, OstrelWithoutBitRateShowsNoLoad)
{
    ASSERT_EQ(tools_.OpenOstrel(Frame(0), nullptr), CI_OPEN_STARTED);
    OstrelWindow* window = tools_.GetOstrelWindow(Frame(0));
    EXPECT_EQ(Label(*window, IDC_OSTREL_LOAD), "—");
    EXPECT_EQ(Label(*window, IDC_OSTREL_BIT_RATE), "—");
    tools_.SetLanguage(kLanguageEnglish);
    EXPECT_EQ(window->GetWindowText(), "Ostrel bus traffic");
    EXPECT_EQ(Label(*window, IDC_OSTREL_LOAD_LABEL), "Bus load:");
    tools_.CloseOstrel(Frame(0));
}

// The plot's scale labels show whole, from "100%" on its top line to "0%" on its bottom line: at
// the size the window gives it, and with a font twice as high.
TEST_F(OwnToolsTest, OstrelPlotLabelsShowWhole)
{
    const uint32_t bitRate = 500000;
    ASSERT_EQ(tools_.OpenOstrel(Frame(0), &bitRate), CI_OPEN_STARTED);
    QWidget* plot = tools_.GetOstrelWindow(Frame(0))->GetDlgItem(IDC_OSTREL_PLOT);
    ASSERT_NE(plot, nullptr);
    QFont large = plot->font();
    large.setPixelSize(2 * QFontInfo(large).pixelSize());
    for (const QFont& font : {plot->font(), large}) {
        plot->setFont(font);
        const QRectF inside(plot->rect());
        std::vector<std::string> labels;
        for (const testsupport::PaintedText& label : testsupport::PaintedTexts(*plot)) {
            labels.push_back(label.text);
            EXPECT_TRUE(inside.contains(label.rect))
                << '"' << label.text << "\" at " << label.rect.x() << ',' << label.rect.y() << " size "
                << label.rect.width() << 'x' << label.rect.height() << " in a plot of " << plot->width() << 'x'
                << plot->height() << " with a font of " << QFontInfo(font).pixelSize() << " pixels";
        }
        EXPECT_THAT(labels, testing::UnorderedElementsAre("0%", "50%", "100%"));
    }
    tools_.CloseOstrel(Frame(0));
}

// Enter neither closes nor hides the host's windows, whichever control has the focus; nor does
// Escape the recorder's, which has no close box: the recording goes on.
TEST_F(OwnToolsTest, EnterOnAnyControlLeavesTheHostsWindowsShown)
{
    const std::string path = dir_.file("keys.can");
    SaveAs(path);
    ASSERT_EQ(tools_.OpenRecorder(Frame(0)), CI_OPEN_STARTED);
    const uint32_t bitRate = 250000;
    ASSERT_EQ(tools_.OpenOstrel(Frame(1), &bitRate), CI_OPEN_STARTED);
    RecorderWindow* recorder = tools_.GetRecorderWindow(Frame(0));
    OstrelWindow* ostrel = tools_.GetOstrelWindow(Frame(1));

    const testsupport::KeyRound onOstrel = testsupport::PressOnEachControl(*ostrel, Qt::Key_Return);
    EXPECT_THAT(onOstrel.pressedOn, testing::IsSupersetOf({0u, static_cast<UINT>(IDC_OSTREL_IDENTIFIERS)}));
    EXPECT_EQ(onOstrel.windowGoneAt, std::nullopt);
    EXPECT_TRUE(ostrel->IsWindowVisible());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        const testsupport::KeyRound onRecorder = testsupport::PressOnEachControl(*recorder, key);
        EXPECT_THAT(onRecorder.pressedOn, testing::Contains(0u));
        EXPECT_EQ(onRecorder.windowGoneAt, std::nullopt) << key;
        EXPECT_TRUE(recorder->IsWindowVisible()) << key;
    }
    testsupport::Pump();
    EXPECT_EQ(tools_.GetOstrelWindow(Frame(1)), ostrel);
    EXPECT_EQ(frames_[1].Count(WM_OSTREL_CLOSED), 0);
    EXPECT_TRUE(channels_.IsRecordingTo(path));
    tools_.CloseRecorder(Frame(0));
    tools_.CloseOstrel(Frame(1));
}

TEST_F(OwnToolsTest, UserClosingOstrelTellsTheFrameOnce)
{
    const uint32_t bitRate = 250000;
    ASSERT_EQ(tools_.OpenOstrel(Frame(0), &bitRate), CI_OPEN_STARTED);
    EXPECT_EQ(tools_.OpenOstrel(Frame(0), &bitRate), CI_OPEN_STARTED);  // the same window again
    ASSERT_EQ(tools_.OpenOstrel(Frame(1), &bitRate), CI_OPEN_STARTED);
    HWND window = tools_.GetOstrelWindow(Frame(0))->GetSafeHwnd();
    ::SendMessage(window, WM_CLOSE);
    ::SendMessage(window, WM_CLOSE);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return frames_[0].Count(WM_OSTREL_CLOSED) > 0; }));
    testsupport::Pump();
    EXPECT_EQ(frames_[0].Count(WM_OSTREL_CLOSED), 1);
    EXPECT_EQ(tools_.GetOstrelWindow(Frame(0)), nullptr);
    EXPECT_FALSE(::IsWindow(window));
    const std::vector<CanFrame> frames = Frames(1, 5);
    EXPECT_FALSE(channels_.AddFrame(Frame(0), frames.data(), 5, 0));

    // Closed by the host: no message.
    tools_.CloseOstrel(Frame(1));
    testsupport::Pump();
    EXPECT_EQ(frames_[1].Count(WM_OSTREL_CLOSED), 0);
    EXPECT_EQ(tools_.GetOstrelWindow(Frame(1)), nullptr);
}

}  // namespace
