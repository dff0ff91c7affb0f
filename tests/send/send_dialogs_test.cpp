// The two send dialogs of a channel built from the program's templates: the button protocol
// through the messages, the requests they post, the table and its file.
#include "ChannelMessages.h"
#include "DlgSendAdv.h"
#include "DlgSendBase.h"
#include "FileSizeLimit.h"
#include "HexText.h"
#include "LangManager.h"
#include "MessageProbe.h"
#include "ModalAnswers.h"
#include "PipeReader.h"
#include "QtApp.h"
#include "Resources.h"
#include "SendFields.h"
#include "SendListTable.h"
#include "TempDir.h"
#include "TempProgramFolder.h"
#include "TerminationSignals.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>

namespace {

using testsupport::ModalAnswers;

class SendDialogsTest : public testing::Test {
protected:
    // The Qt application must exist before any dialog widget is built. The resources are loaded
    // once for the whole suite.
    static void SetUpTestSuite()
    {
        testsupport::App();
        ASSERT_TRUE(LoadKorvaneResources());
    }

    // Each test gets its own program folder for global's settings. Both dialogs have the probe as
    // their channel window, so the messages they post land in view.messages.
    SendDialogsTest() : global(testsupport::MakeProgramFolder(dir))
    {
        EXPECT_TRUE(base.Create(CDlgSendBase::IDD, nullptr));
        EXPECT_TRUE(advanced.Create(CDlgSendAdv::IDD, nullptr));
        base.SetChannelWindow(view.GetSafeHwnd());
        advanced.SetChannelWindow(view.GetSafeHwnd());
    }

    // Send and Stop enabled of a dialog.
    static std::pair<bool, bool> Buttons(const kit::CDialog& dialog)
    {
        // The pair's order, send first and then stop, matches kReady, kSending and kDisabled.
        return {dialog.GetDlgItem(1017)->isEnabled(), dialog.GetDlgItem(1018)->isEnabled()};
    }

    // Sends (or posts) the message to both dialogs, as the channel window does.
    void TellBoth(UINT message, WPARAM wParam, bool post = false)
    {
        // With post false each message is handled at once; with post true it waits in the queue.
        // The Pump afterwards delivers the posted ones before the caller checks the buttons.
        for (const kit::CDialog* dialog : {static_cast<kit::CDialog*>(&base), static_cast<kit::CDialog*>(&advanced)}) {
            if (post) ::PostMessage(dialog->GetSafeHwnd(), message, wParam, 0);
            else ::SendMessage(dialog->GetSafeHwnd(), message, wParam, 0);
        }
        testsupport::Pump();
    }

    static void Click(const kit::CDialog& dialog, int id)
    {
        QTest::mouseClick(dialog.GetDlgItemAs<QPushButton>(id), Qt::LeftButton);
    }

    static void SelectFromList(const kit::CDialog& dialog, int id, int index)
    {
        auto* list = dialog.GetDlgItemAs<QComboBox>(id);
        list->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice.
        // Emitting it here runs the dialog's handler.
        emit list->activated(index);
    }

    CSendListTable& Table() { return *advanced.GetTable(); }
    // Column 0's check state is the row's enabled flag, as global.m_sendList[3].enabled after
    // Tick(3) shows. Edit goes through EditRole, so the table parses the text. Cell reads back
    // what the table shows.
    void Tick(int row) { Table().setData(Table().index(row, 0), Qt::Checked, Qt::CheckStateRole); }
    void Edit(int row, int column, const char* text) { Table().setData(Table().index(row, column), text, Qt::EditRole); }
    std::string Cell(int row, int column) { return Table().data(Table().index(row, column), Qt::DisplayRole).toString().toStdString(); }

    testsupport::TempDir dir;
    CCANGlobal global;
    testsupport::MessageProbe view;
    CDlgSendBase base{global};
    CDlgSendAdv advanced{global};
};

const std::pair<bool, bool> kReady{true, false}, kSending{false, true}, kDisabled{false, false};

TEST_F(SendDialogsTest, ButtonsFollowTheChannelAndTheSendsOfBothDialogs)
{
    // Both buttons stay off until WM_CHANNEL_RUNNING arrives with wParam 1; wParam 0 turns them
    // off again.
    EXPECT_EQ(Buttons(base), kDisabled);
    EXPECT_EQ(Buttons(advanced), kDisabled);
    TellBoth(WM_CHANNEL_RUNNING, 1);
    EXPECT_EQ(Buttons(base), kReady);
    EXPECT_EQ(Buttons(advanced), kReady);

    Click(base, 1017);
    EXPECT_EQ(Buttons(base), kSending);
    testsupport::Pump();
    // Send posts WM_SEND_REQUEST with the address of the dialog's own request and the dialog's
    // handle.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].message, WM_SEND_REQUEST);
    EXPECT_EQ(view.messages[0].wParam, reinterpret_cast<WPARAM>(&base.GetRequest()));
    EXPECT_EQ(view.messages[0].lParam, reinterpret_cast<LPARAM>(base.GetSafeHwnd()));

    // The channel window tells both dialogs who sends.
    TellBoth(WM_SEND_REQUEST, reinterpret_cast<WPARAM>(base.GetSafeHwnd()), true);
    // The dialog named as the sender keeps Stop enabled. The other dialog turns both of its
    // buttons off.
    EXPECT_EQ(Buttons(base), kSending);
    EXPECT_EQ(Buttons(advanced), kDisabled);

    // Stop returns base to ready at once, before any WM_SEND_FINISHED, and posts WM_SEND_STOP.
    Click(base, 1018);
    EXPECT_EQ(Buttons(base), kReady);
    testsupport::Pump();
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[1].message, WM_SEND_STOP);

    ::PostMessage(advanced.GetSafeHwnd(), WM_SEND_FINISHED, 0, 0);
    testsupport::Pump();
    // WM_SEND_FINISHED alone is enough to bring advanced back to ready.
    EXPECT_EQ(Buttons(advanced), kReady);

    ::SendMessage(base.GetSafeHwnd(), WM_CHANNEL_RUNNING, 0, 0);
    EXPECT_EQ(Buttons(base), kDisabled);
}

TEST_F(SendDialogsTest, BasicDefaultsSendOneStandardFrame)
{
    ::SendMessage(base.GetSafeHwnd(), WM_CHANNEL_RUNNING, 1, 0);
    // The defaults give identifier 0, a standard data frame of eight bytes counting up from 0 (so
    // data[7] is 7), and one send of one frame.
    Click(base, 1017);
    const SendRequest& request = base.GetRequest();
    ASSERT_EQ(request.frames.size(), 1u);
    const CanFrame& frame = request.frames[0];
    EXPECT_EQ(frame.id, 0u);
    EXPECT_EQ(frame.isExtended, 0);
    EXPECT_EQ(frame.isRemote, 0);
    EXPECT_EQ(frame.sendType, 0);
    EXPECT_EQ(frame.dataLen, 8);
    EXPECT_EQ(frame.data[7], 7);
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.framesPerSend, 1);
    EXPECT_EQ(base.GetDlgItemText(1019), "10");
}

TEST_F(SendDialogsTest, BasicFieldsAreReadAndShownAsSent)
{
    // Each field is read into the request and then rewritten as sent. "800" is over the standard
    // range and shows as 0. The ten bytes are cut to eight. A 0 in 1019 shows as 1, and -5 in 1016
    // shows as 0.
    SelectFromList(base, 1007, 2);
    SelectFromList(base, 1008, 0);
    base.SetDlgItemText(1013, "800");
    base.SetDlgItemText(1015, "1 2 3 4 5 6 7 8 9 10");
    base.CheckDlgButton(1010, BST_UNCHECKED);
    base.CheckDlgButton(1011, BST_CHECKED);
    base.CheckDlgButton(1012, BST_CHECKED);
    base.SetDlgItemText(1019, "0");
    base.SetDlgItemText(1014, "-1");
    base.SetDlgItemText(1016, "-5");
    // ModalAnswers captures message boxes so they do not block. Only one box appears: the overflow
    // warning for the identifier.
    ModalAnswers boxes;
    base.BuildRequest();
    const std::vector<std::string> texts = boxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], name_share::LoadResString(61554));

    const SendRequest& request = base.GetRequest();
    EXPECT_EQ(request.frames[0].id, 0u);
    EXPECT_EQ(request.frames[0].sendType, 2);
    EXPECT_EQ(request.frames[0].dataLen, 8);
    EXPECT_EQ(request.framesPerSend, 1);
    EXPECT_EQ(request.idIncrement, 1);
    EXPECT_EQ(request.count, -1);
    // This result matches keeping the low eleven bits: 0x800 & 0x7FF is 0. The table cuts 0xFFFF
    // to 7FF the same way.
    EXPECT_EQ(base.GetDlgItemText(1013), "00000000");
    EXPECT_EQ(base.GetDlgItemText(1015), "01 02 03 04 05 06 07 08 ");
    EXPECT_EQ(base.GetDlgItemText(1019), "1");
    EXPECT_EQ(base.GetDlgItemText(1016), "0");
}

TEST_F(SendDialogsTest, EnterAndEscapeDoNothing)
{
    // The dialog is shown so the keys reach a visible widget. In a Qt dialog Return presses the
    // default button and Escape rejects; here both must leave the dialog open and post nothing.
    base.GetWidget()->show();
    ::SendMessage(base.GetSafeHwnd(), WM_CHANNEL_RUNNING, 1, 0);
    QTest::keyClick(base.GetDlgItem(1013), Qt::Key_Return);
    QTest::keyClick(base.GetDlgItem(1013), Qt::Key_Escape);
    testsupport::Pump();
    EXPECT_TRUE(base.GetWidget()->isVisible());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(SendDialogsTest, AdvancedTableShowsTheSendListAndSendsTheTickedRows)
{
    // The table holds 100 rows filled from the templates. Row 0 carries bytes 00 to 07.
    ASSERT_EQ(Table().GetRecordCount(), 100);
    EXPECT_EQ(Cell(5, 0), "5");
    EXPECT_EQ(Cell(0, 1), "标准帧");
    EXPECT_EQ(Cell(0, 2), "数据帧");
    EXPECT_EQ(Cell(0, 4), "00 01 02 03 04 05 06 07 ");
    ::SendMessage(advanced.GetSafeHwnd(), WM_CHANNEL_RUNNING, 1, 0);

    ModalAnswers boxes;
    // With no row ticked, Send shows one message (61525), posts nothing and leaves the buttons
    // ready.
    Click(advanced, 1017);
    const std::vector<std::string> texts = boxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], name_share::LoadResString(61525));
    EXPECT_EQ(Buttons(advanced), kReady);

    Tick(3);
    Tick(1);
    Edit(3, 1, "扩展帧");
    Edit(3, 2, "no such entry");  // leaves the value
    // The text is kept whole as 0x1ABCD because row 3 was made extended just before.
    Edit(3, 3, "1abcd");
    // "ff 1" becomes the two bytes FF 01, so the frame's length is 2.
    Edit(1, 4, "ff 1");
    // The index chosen in 1007 becomes each frame's sendType; frames[1].sendType is 1.
    SelectFromList(advanced, 1007, 1);
    advanced.SetDlgItemText(1019, "20");
    Click(advanced, 1017);
    EXPECT_EQ(Buttons(advanced), kSending);
    testsupport::Pump();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].wParam, reinterpret_cast<WPARAM>(&advanced.GetRequest()));

    const SendRequest& request = advanced.GetRequest();
    // Frames follow row order, row 1 before row 3, even though row 3 was ticked first.
    ASSERT_EQ(request.frames.size(), 2u);
    EXPECT_EQ(request.frames[0].dataLen, 2);
    EXPECT_EQ(request.frames[0].data[0], 0xFF);
    EXPECT_EQ(request.frames[1].id, 0x1ABCDu);
    EXPECT_EQ(request.frames[1].isExtended, 1);
    EXPECT_EQ(request.frames[1].isRemote, 0);
    EXPECT_EQ(request.frames[1].sendType, 1);
    EXPECT_EQ(request.frameInterval, 20);
    EXPECT_EQ(Cell(3, 3), "0001ABCD");
    EXPECT_EQ(Cell(1, 4), "FF 01 ");
    // Collecting the rows also writes them into global's send list.
    EXPECT_EQ(global.m_sendList[3].enabled, 1);
    EXPECT_EQ(global.m_sendList[3].frame.id, 0x1ABCDu);
}

TEST_F(SendDialogsTest, IdentifiersAboveRangeAreCutWithOneWarning)
{
    Edit(0, 3, "FFFF");
    Edit(1, 3, "800");
    ModalAnswers boxes;
    // CollectRows checks and rewrites the cells without sending. Two identifiers over the range
    // bring a single warning, not one per row.
    advanced.CollectRows();
    EXPECT_EQ(boxes.TakeTexts().size(), 1u);
    EXPECT_EQ(Cell(0, 3), "000007FF");
    EXPECT_EQ(Cell(1, 3), "00000000");
}

// The hexadecimal numbers ("0x...") a text names, in order.
std::vector<uint32_t> HexNumbers(const std::string& text)
{
    // Each "0x" run is parsed as base 16 and cut to 32 bits; "0x10 or 0xff" gives {16, 255}.
    std::vector<uint32_t> numbers;
    const std::regex hex("0x([0-9a-fA-F]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), hex); it != std::sregex_iterator(); ++it)
        numbers.push_back(static_cast<uint32_t>(std::stoull((*it)[1].str(), nullptr, 16)));
    return numbers;
}

TEST_F(SendDialogsTest, TheOverflowWarningNamesTheLimitsThatAreEnforced)
{
    const std::vector<uint32_t> limits = {send_fields::kStandardIdLimit, send_fields::kExtendedIdLimit};
    EXPECT_EQ(HexNumbers(name_share::LoadResString(61554)), limits);
    // Every language file in the source tree must name the same limits in its entry 61554. The
    // check is skipped when that folder is absent.
    const std::filesystem::path languages = KORVANE_SOURCE_DIR "/dist/language";
    if (!std::filesystem::exists(languages)) return;
    const std::regex warning("id=\"61554\"\\s+value=\"([^\"]*)\"");
    for (const auto& file : std::filesystem::directory_iterator(languages)) {
        const std::string xml = testsupport::TempDir::read(file.path().string());
        std::smatch text;
        if (std::regex_search(xml, text, warning)) {
            EXPECT_EQ(HexNumbers(text[1].str()), limits) << file.path();
        }
    }
}

TEST_F(SendDialogsTest, DataFormatSwitchesTheDataColumn)
{
    Edit(0, 4, "FF 10");
    // Format 1 shows the bytes in decimal and format 0 in hexadecimal. Choosing the same format
    // again leaves the text alone, so no conversion runs twice.
    SelectFromList(advanced, 1047, 1);
    EXPECT_EQ(Cell(0, 4), "255 16 ");
    SelectFromList(advanced, 1047, 1);  // no change
    EXPECT_EQ(Cell(0, 4), "255 16 ");
    SelectFromList(advanced, 1047, 0);
    EXPECT_EQ(Cell(0, 4), "FF 10 ");
}

TEST_F(SendDialogsTest, ExportThenImportRestoresTheRowsByteForByte)
{
    Tick(0);
    Edit(0, 3, "123");
    Edit(0, 4, "11 22 33");
    Edit(7, 1, "扩展帧");
    Edit(7, 4, "1");
    SelectFromList(advanced, 1047, 1);  // exported in hexadecimal all the same
    const std::string first = (dir.path() / "first.csv").string();
    advanced.ExportListTo(first);
    const std::optional<std::string> written = send_list_csv::ReadFile(first);
    ASSERT_TRUE(written.has_value());
    // A row is written as the tick, type, format, padded identifier and data text, and ends in
    // CRLF.
    EXPECT_NE(written->find("1,0,0,  00000123,11 22 33 \r\n"), std::string::npos);

    // The import undoes edits made after the export and puts the format back to 0. A second export
    // then matches the first byte for byte.
    Edit(0, 3, "5");
    Tick(9);
    advanced.ImportListFrom(first);
    EXPECT_EQ(Cell(0, 3), "00000123");
    EXPECT_EQ(Cell(0, 4), "11 22 33 ");
    EXPECT_EQ(advanced.GetDlgItemAs<QComboBox>(1047)->currentIndex(), 0);
    const std::string second = (dir.path() / "second.csv").string();
    advanced.ExportListTo(second);
    EXPECT_EQ(send_list_csv::ReadFile(second), written);
}

TEST_F(SendDialogsTest, FilesThatDoNotOpenAreReported)
{
    ModalAnswers boxes;
    // A missing import file and an export path that is a folder each give one message. The table
    // keeps its 100 rows.
    advanced.ImportListFrom((dir.path() / "missing.csv").string());
    advanced.ExportListTo(dir.path().string());
    const std::vector<std::string> texts = boxes.TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], name_share::LoadResString(61509));
    EXPECT_EQ(texts[1], "创建文件失败。\n已有的同名文件保持不变。");
    EXPECT_EQ(Table().GetRecordCount(), 100);
}

// As written, an export on a full disk emptied the list exported before, or left an empty file
// under a new name; then the message said that the file of the name was kept also where there
// was none.
TEST_F(SendDialogsTest, AnExportOnAFullDiskLeavesTheFileOfTheNameAsItWas)
{
    // Beside the program folder, which holds files of its own.
    const testsupport::TempDir exports;
    const std::string earlier = exports.write("earlier.csv", "EnSend,an earlier list\r\n");
    const std::string fresh = exports.file("fresh.csv");
    ModalAnswers boxes;
    {
        // Inside this scope, writes past 100 bytes fail, so both exports break part-way. The
        // message adds its second sentence only for the name that already had a file.
        testsupport::FileSizeLimit fullDisk(100);
        advanced.ExportListTo(earlier);
        advanced.ExportListTo(fresh);
    }
    EXPECT_EQ(boxes.TakeTexts(),
              (std::vector<std::string>{"创建文件失败。\n已有的同名文件保持不变。", "创建文件失败。"}));
    EXPECT_EQ(testsupport::TempDir::read(earlier), "EnSend,an earlier list\r\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // Only earlier.csv is left, so no partial output remains under either name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exports.path()), {}), 1);
}

// As written, SIGPIPE killed the program when the reader of a pipe under the export's name left
// part-way. Rows of eight bytes fill more than the pipe holds.
TEST_F(SendDialogsTest, AnExportIntoAPipeWhoseReaderLeavesIsReportedAndTheRowsStay)
{
    // Eight bytes in every row make the export larger than the pipe holds, so the reader leaves
    // while data is still to come.
    for (int row = 0; row < Table().GetRecordCount(); ++row) Edit(row, 4, "FF FF FF FF FF FF FF FF");
    const testsupport::TempDir exports;
    const std::string pipe = exports.file("list.csv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    testsupport::PipeReader reader(pipe);
    reader.LeaveWhenFull();
    // Writing to a pipe with no reader raises SIGPIPE, whose default action ends the process. With
    // the signal ignored, the write fails instead and the export reports it.
    korvane::IgnoreBrokenPipes();  // as the program's start does
    ModalAnswers boxes;
    advanced.ExportListTo(pipe);
    EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>{"创建文件失败。\n已有的同名文件保持不变。"});
    // The fifo is still a fifo; it was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exports.path()), {}), 1);

    const std::string file = exports.file("after.csv");
    advanced.ExportListTo(file);
    EXPECT_TRUE(boxes.TakeTexts().empty());
    const std::optional<std::string> written = send_list_csv::ReadFile(file);
    ASSERT_TRUE(written.has_value());
    // A later export to a regular file works and writes one line per row plus one more.
    EXPECT_EQ(std::count(written->begin(), written->end(), '\n'), 1 + Table().GetRecordCount());
    EXPECT_EQ(Cell(Table().GetRecordCount() - 1, 4), "FF FF FF FF FF FF FF FF ");
}

TEST_F(SendDialogsTest, ClosingWritesTheRowsIntoTheSendListWhileItHoldsThem)
{
    // After TakeSendList the dialog holds the rows, and DestroyWindow writes them back into
    // global's send list.
    advanced.TakeSendList();  // its window became the active one
    Edit(42, 3, "42");
    Tick(42);
    advanced.DestroyWindow();
    EXPECT_EQ(global.m_sendList[42].frame.id, 0x42u);
    EXPECT_EQ(global.m_sendList[42].enabled, 1);
}

TEST_F(SendDialogsTest, ADialogThatGaveItsRowsBackWritesNothingMore)
{
    advanced.TakeSendList();
    Edit(1, 3, "11");
    // GiveSendList writes the rows back now and ends the hold. After that, neither edits nor
    // destruction reach global.
    advanced.GiveSendList();
    EXPECT_FALSE(advanced.HoldsSendList());
    EXPECT_EQ(global.m_sendList[1].frame.id, 0x11u);

    global.m_sendList[1].frame.id = 0x22;  // another window's edit, given back later
    Edit(1, 3, "33");
    advanced.DestroyWindow();
    EXPECT_EQ(global.m_sendList[1].frame.id, 0x22u);
}

TEST_F(SendDialogsTest, TakingTheRowsShowsTheApplicationsRowsInHexadecimal)
{
    SelectFromList(advanced, 1047, 1);
    // Choosing decimal before the take checks that taking the rows resets the format to
    // hexadecimal.
    global.m_sendList[5] = SendListEntry{1, CanFrame{0x5A, 0, 0, 0, 0, 0, 2, {0xFF, 0x10}, {}}};
    advanced.TakeSendList();
    EXPECT_EQ(Cell(5, 3), "0000005A");
    EXPECT_EQ(Cell(5, 4), "FF 10 ");
    EXPECT_EQ(advanced.GetDlgItemAs<QComboBox>(1047)->currentIndex(), 0);

    global.m_sendList[5].frame.id = 0x77;  // taken already: the table keeps its own rows
    advanced.TakeSendList();
    EXPECT_EQ(Cell(5, 3), "0000005A");
}

TEST_F(SendDialogsTest, TheSendListComesBackAtTheNextStart)
{
    // dialog is declared after first, so it is destroyed first and writes its rows before first is
    // destroyed.
    testsupport::TempDir folder;
    {
        CCANGlobal first(testsupport::MakeProgramFolder(folder));
        CDlgSendAdv dialog(first);
        ASSERT_TRUE(dialog.Create(CDlgSendAdv::IDD, nullptr));
        dialog.TakeSendList();
        auto& table = *dialog.GetTable();
        table.setData(table.index(99, 0), Qt::Checked, Qt::CheckStateRole);
        table.setData(table.index(99, 3), "1ff", Qt::EditRole);
        // "a b" gives the two bytes 0x0A and 0x0B.
        table.setData(table.index(99, 4), "a b", Qt::EditRole);
    }  // the dialog closes, then the application object writes korvane.ini
    CCANGlobal next(testsupport::MakeProgramFolder(folder));
    EXPECT_EQ(next.m_sendList[99].enabled, 1);
    EXPECT_EQ(next.m_sendList[99].frame.id, 0x1FFu);
    EXPECT_EQ(next.m_sendList[99].frame.dataLen, 2);
    EXPECT_EQ(next.m_sendList[99].frame.data[1], 0x0B);
    CDlgSendAdv dialog(next);
    ASSERT_TRUE(dialog.Create(CDlgSendAdv::IDD, nullptr));
    // Create on next shows the saved rows without any TakeSendList.
    EXPECT_EQ(dialog.GetTable()->data(dialog.GetTable()->index(99, 3), Qt::DisplayRole).toString(), "000001FF");
}

TEST_F(SendDialogsTest, TheTableFollowsTheDialogsBottomEdge)
{
    QWidget* dialog = advanced.GetWidget();
    // The dialog is shown so the layout runs. The table grows by the 80 extra pixels of height,
    // but its width stays the same although the dialog grows 50 wider.
    dialog->show();
    QWidget* table = advanced.GetDlgItem(1021);
    const QRect before = table->geometry();
    EXPECT_EQ(dialog->height() - before.bottom(), 1);
    dialog->resize(dialog->width() + 50, dialog->height() + 80);
    const QRect after = table->geometry();
    EXPECT_EQ(after.topLeft(), before.topLeft());
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(after.height(), before.height() + 80);
}

TEST_F(SendDialogsTest, RelabellingKeepsTheSelections)
{
    SelectFromList(base, 1008, 1);
    SelectFromList(advanced, 1007, 3);
    // Relabelling rebuilds the texts of the lists and the header. The chosen indexes and base's
    // two entries in 1008 stay.
    base.RelabelControls();
    advanced.RelabelControls();
    EXPECT_EQ(base.GetDlgItemAs<QComboBox>(1008)->currentIndex(), 1);
    EXPECT_EQ(base.GetDlgItemAs<QComboBox>(1008)->count(), 2);
    EXPECT_EQ(advanced.GetDlgItemAs<QComboBox>(1007)->currentIndex(), 3);
    EXPECT_EQ(Table().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "帧ID");
}

// Ways the advanced table's rows travel while the user is not editing them: each gives the rows
// back to the table that then sends them.
enum class Route { kRelabelled, kPassedToAnotherWindow, kExportedAndImported, kSavedForTheNextStart };

struct RouteCase {
    const char* name;
    Route route;
};

// gtest prints the case's name in failure messages instead of raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

// A frame as it would go out, every byte of it.
std::string Describe(const CanFrame& frame)
{
    // All eight data bytes are printed whatever dataLen is, so any change beyond the length also
    // shows.
    std::string text = std::string(frame.isExtended ? "extended " : "standard ") +
                       (frame.isRemote ? "remote " : "data ") + korvane::HexWord(frame.id) + " length " +
                       std::to_string(frame.dataLen) + ":";
    char byte[4];
    for (const uint8_t value : frame.data) {
        std::snprintf(byte, sizeof byte, " %02X", value);
        text += byte;
    }
    return text;
}

class SendListRouteTest : public SendDialogsTest, public testing::WithParamInterface<RouteCase> {
protected:
    // RelabelIn installs a resource manager, and removing it here keeps later tests on the default
    // resources.
    void TearDown() override { kit::SetResourceManager(nullptr); }

    // Ticked rows of every kind: standard and extended, data and remote, with none, three and
    // eight bytes typed into the data cell.
    void TypeEveryKindOfRow()
    {
        // This builds twelve rows, numbered type*6 + format*3 + data, each with identifier 0x100 +
        // row. Row 10 = 1*6 + 1*3 + 1 is the second type, the second format and "11 22 33", which
        // the test expects to be extended remote 0000010A.
        int row = 0;
        for (const unsigned type : {61504u, 61505u})
            for (const unsigned format : {61502u, 61503u})
                for (const char* data : {"", "11 22 33", "01 02 03 04 05 06 07 08"}) {
                    Tick(row);
                    // The texts come from the resources, so they are exactly the entries the cells
                    // accept in the current language.
                    Edit(row, 1, name_share::LoadResString(type).c_str());
                    Edit(row, 2, name_share::LoadResString(format).c_str());
                    Edit(row, 3, korvane::HexWord(0x100 + row).c_str());
                    Edit(row, 4, data);
                    ++row;
                }
    }

    static std::vector<std::string> FramesToGoOut(CDlgSendAdv& dialog)
    {
        // CollectRows builds the request without sending, so no channel has to run.
        dialog.CollectRows();
        std::vector<std::string> frames;
        for (const CanFrame& frame : dialog.GetRequest().frames) frames.push_back(Describe(frame));
        return frames;
    }

    // The language of the XML file installed, and every text of the dialog relabelled in it, as a
    // channel frame does at a language switch.
    void RelabelIn(const char* file)
    {
        ASSERT_TRUE(
            kit::SetResourceManager(new CXTPResourceManagerXMLEx(std::string(KORVANE_APP_DIR) + "/language/" + file)));
        CLangManager().Retranslate(global, advanced, CDlgSendAdv::IDD);
        advanced.RelabelControls();
    }

    // The frames the rows send after the route, from the dialog that shows them then.
    std::vector<std::string> FramesAfterTheRoute()
    {
        switch (GetParam().route) {
        case Route::kRelabelled:
            // Switching to English and back must change only the labels: row 10's format cell
            // reads differently in each language, but the frames must stay the same.
            RelabelIn("English.xml");
            EXPECT_EQ(Cell(10, 2), "Remote");
            RelabelIn("Chinese.xml");
            EXPECT_EQ(Cell(10, 2), "远程帧");
            return FramesToGoOut(advanced);
        case Route::kPassedToAnotherWindow: {
            CDlgSendAdv other(global);
            EXPECT_TRUE(other.Create(CDlgSendAdv::IDD, nullptr));
            // The rows pass through global's send list to other and back again.
            advanced.GiveSendList();
            other.TakeSendList();
            other.GiveSendList();
            advanced.TakeSendList();
            return FramesToGoOut(advanced);
        }
        case Route::kExportedAndImported: {
            const std::string path = (dir.path() / "rows.csv").string();
            advanced.ExportListTo(path);
            advanced.ImportListFrom(path);
            return FramesToGoOut(advanced);
        }
        case Route::kSavedForTheNextStart: {
            // Giving the rows back first puts them in global before SaveSettings. next then reads
            // them from the same folder.
            advanced.GiveSendList();
            EXPECT_TRUE(global.SaveSettings());
            CCANGlobal next(testsupport::MakeProgramFolder(dir));
            CDlgSendAdv dialog(next);
            EXPECT_TRUE(dialog.Create(CDlgSendAdv::IDD, nullptr));
            dialog.TakeSendList();
            return FramesToGoOut(dialog);
        }
        }
        // None of the four routes reaches this line. An empty result would fail the comparison.
        return {};
    }
};

// What the user typed into a row, remote frame or not, goes out the same after the route: its
// length and data included.
TEST_P(SendListRouteTest, RowsSendTheFramesTheySentBefore)
{
    advanced.TakeSendList();  // its channel window is the active one
    TypeEveryKindOfRow();
    const std::vector<std::string> before = FramesToGoOut(advanced);
    ASSERT_EQ(before.size(), 12u);
    // The remote frame keeps its length of 3 and the bytes that were typed.
    EXPECT_EQ(before[10], "extended remote 0000010A length 3: 11 22 33 00 00 00 00 00");
    EXPECT_EQ(FramesAfterTheRoute(), before);
}

INSTANTIATE_TEST_SUITE_P(Routes, SendListRouteTest,
                         testing::Values(RouteCase{"relabelled_in_english_and_back", Route::kRelabelled},
                                         RouteCase{"passed_to_another_window_and_back", Route::kPassedToAnotherWindow},
                                         RouteCase{"exported_and_imported", Route::kExportedAndImported},
                                         RouteCase{"saved_and_read_at_the_next_start", Route::kSavedForTheNextStart}),
                         [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(SendListRecord, ListItemsShowTheirEntrysTextAndTakeOnlyKnownTexts)
{
    const ReportColumnEntries entries{{"标准帧", 0}, {"扩展帧", 1}};
    // Value 5 belongs to no entry, so the caption is empty. A text that is not an entry leaves the
    // value at 1.
    CListMultiFrmRecord::CItemTypeAndFmt item(5);
    EXPECT_EQ(item.GetCaption(entries), "");
    item.OnEditChanged(entries, "扩展帧");
    EXPECT_EQ(item.m_value, 1u);
    EXPECT_EQ(item.GetCaption(entries), "扩展帧");
    item.OnEditChanged(entries, "other");
    EXPECT_EQ(item.m_value, 1u);
}

}  // namespace
