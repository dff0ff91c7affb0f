// The error display's window on the unpaced virtual bus: the list, max rows, clear,
// auto-scroll, the language, export and closing. What a lone sender's controller reports, which
// takes a paced bus, is in lone_sender_test.cpp.
#include "ErrorWindowFixture.h"
#include "KeysOnControls.h"

#include "FileSizeLimit.h"
#include "ModalAnswers.h"
#include "ToolWindowGoes.h"
#include "TovrinTexts.h"
#include "kit/codec.h"
#include "kit/profile.h"
#include "kit/shell.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <thread>

namespace tovrintest {
namespace {

// The list control's widget as a scroll area, so key, wheel and scroll-bar moves can be sent to
// it.
QAbstractScrollArea* ListView(const CErrorInfoDlg* window)
{
    return static_cast<QAbstractScrollArea*>(window->m_list.GetWidget());
}

// Counts as shown only when both radio buttons agree: On checked and Off unchecked.
bool AutoScrollShown(const CErrorInfoDlg* window)
{
    return window->IsDlgButtonChecked(IDC_AUTO_SCROLL_ON) == BST_CHECKED &&
           window->IsDlgButtonChecked(IDC_AUTO_SCROLL_OFF) == BST_UNCHECKED;
}

using ErrorWindow = ErrorWindowTest;

TEST_F(ErrorWindow, AChannelThatIsNotOpenShowsNothing)
{
    // Channel 3 is never started, so the poll thread finds nothing to read; three poll periods
    // give it several tries.
    CErrorInfoDlg* window = Open(host, 3);
    QTest::qWait(3 * CErrorInfoDlg::kPollPeriodMs);
    EXPECT_EQ(window->m_pBuffer->count(), 0u);
}

TEST_F(ErrorWindow, TheRowsOfOneReadingShareItsTimeCountersAndCapture)
{
    // Feeds a reading straight to SplitErrorCode with no poll; 0x18 holds the arbitration-lost bit
    // 0x08 and the bus-error bit 0x10.
    CErrorInfoDlg* window = Open(host, 3);
    window->SplitErrorCode(Reading(0x18, 0x68, 5, 9, 13));
    const std::vector<CErrorInfo> rows = Rows(window);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 0x08u);
    EXPECT_EQ(rows[1].code, 0x10u);
    for (const CErrorInfo& row : rows) {
        EXPECT_EQ(row.capture, 0x68);
        EXPECT_EQ(row.rxErrors, 5);
        EXPECT_EQ(row.txErrors, 9);
        EXPECT_EQ(row.arbLost, 13);
        // Every row split from one reading carries the same time stamp, compared byte for byte.
        EXPECT_EQ(std::memcmp(&row.time, &rows[0].time, sizeof row.time), 0);
    }
    // Only the 0x08 row gets arbitration text, and value 13 reads as bit 12.
    EXPECT_EQ(window->m_list.GetItemText(0, kArbitrationColumn), "丢失在位:12");
    EXPECT_EQ(window->m_list.GetItemText(1, kArbitrationColumn), "");
}

struct MaxRowsCase {
    const char* name;
    const char* typed;
    uint32_t maxRows;  // after Apply
    uint32_t kept;     // of 20 rows stored
};

void PrintTo(const MaxRowsCase& c, std::ostream* os) { *os << c.name; }

class ErrorWindowMaxRows : public ErrorWindowTest, public testing::WithParamInterface<MaxRowsCase> {};

// The oldest rows stay; a number the window cannot take keeps the old size and is shown again.
TEST_P(ErrorWindowMaxRows, ApplyKeepsTheOldestRowsThatFit)
{
    CErrorInfoDlg* window = Open(host, 3);
    // Twenty bus-error rows with receive counters 0 to 19, so each row's age can be read from its
    // REC value.
    for (BYTE i = 0; i < 20; ++i) window->SplitErrorCode(Reading(0x10, 0, i, 0));
    window->SetDlgItemText(IDC_MAX_ROWS, GetParam().typed);
    Click(window, IDC_APPLY);

    // The field, the list's item count and the edit box must all show the size in force. A refused
    // entry puts 100000 back into the box.
    EXPECT_EQ(window->m_nMaxRows, GetParam().maxRows);
    EXPECT_EQ(window->m_list.GetItemCount(), static_cast<int>(GetParam().maxRows));
    EXPECT_EQ(window->GetDlgItemText(IDC_MAX_ROWS), std::to_string(GetParam().maxRows));
    const std::vector<CErrorInfo> rows = Rows(window);
    ASSERT_EQ(rows.size(), GetParam().kept);
    // The kept rows are the first ones stored, their REC values running up from 0.
    for (BYTE i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].rxErrors, i);

    // Rows beyond the new size push the oldest out; the index column starts at 0 again.
    window->SplitErrorCode(Reading(0x10, 0, 99, 0));
    // Size 0 stores nothing. With 10 or 12 the ring is full, so REC 0 is pushed out: row 0 shows
    // REC 1 and the last row REC 99. Larger sizes still have room and are not checked here.
    if (GetParam().maxRows == 0) {
        EXPECT_EQ(window->m_pBuffer->count(), 0u);
    } else if (GetParam().maxRows <= 20) {
        EXPECT_EQ(window->m_list.GetItemText(0, kIndexColumn), "0");
        EXPECT_EQ(window->m_list.GetItemText(0, kRecColumn), "1");
        EXPECT_EQ(window->m_list.GetItemText(static_cast<int>(GetParam().maxRows) - 1, kRecColumn), "99");
    }
}

// "abc" reads as 0 and is accepted. "-1", a value past 32 bits and 1048575 are refused and leave
// the size at 100000.
INSTANTIATE_TEST_SUITE_P(
    Typed, ErrorWindowMaxRows,
    testing::Values(MaxRowsCase{"fewer_than_stored", "10", 10, 10}, MaxRowsCase{"zero", "0", 0, 0},
                    MaxRowsCase{"more_than_stored", "150000", 150000, 20},
                    MaxRowsCase{"same_as_now", "100000", 100000, 20},
                    MaxRowsCase{"leading_blanks", "  12", 12, 12},
                    // Text without digits reads as 0.
                    MaxRowsCase{"text", "abc", 0, 0},
                    // As written these turned negative or asked for gigabytes.
                    MaxRowsCase{"negative", "-1", 100000, 20},
                    MaxRowsCase{"beyond_unsigned_32_bits", "99999999999", 100000, 20},
                    MaxRowsCase{"one_above_an_export_part", "1048575", 100000, 20}));

TEST_F(ErrorWindow, ClearEmptiesTheRingAndKeepsTheItemCount)
{
    CErrorInfoDlg* window = Open(host, 3);
    for (int i = 0; i < 5; ++i) window->SplitErrorCode(Reading(0x30005, 0, 0, 0));
    // Each 0x30005 reading splits into seven rows, so five readings store 35.
    ASSERT_EQ(window->m_pBuffer->count(), 35u);
    Click(window, IDC_CLEAR);
    EXPECT_EQ(window->m_pBuffer->count(), 0u);
    // Clear empties the ring but keeps the item count at the max-rows size, so the rows show blank
    // text.
    EXPECT_EQ(window->m_list.GetItemCount(), 100000);
    EXPECT_EQ(window->m_list.GetItemText(0, kCodeColumn), "");
    window->SplitErrorCode(Reading(0x40, 0, 0, 0));
    // After the clear the next reading lands in row 0 again.
    EXPECT_EQ(window->m_list.GetItemText(0, kCodeColumn), "0x00000040:CAN控制器内部BUFFER溢出");
}

// Whether row is the bottom row of the list's page: shown whole, with no whole row below it.
bool AtTheBottom(const CErrorInfoDlg* window, int row)
{
    const auto* view = static_cast<const QAbstractItemView*>(window->m_list.GetWidget());
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    const int height = view->viewport()->height();
    // The row lies wholly inside the viewport, and one more row of the same height would cross the
    // bottom edge.
    return rect.top() >= 0 && rect.bottom() < height && rect.bottom() + rect.height() >= height;
}

// With auto-scroll on the newest row is the bottom row of the page; after a clear the few new
// rows show from the top of the list, the newest last, not the newest alone at the top.
TEST_F(ErrorWindow, AutoScrollShowsTheNewestRowAtTheBottomWithTheRowsBeforeIt)
{
    CErrorInfoDlg* window = Open(host, 3);
    const CErrorInfoListCtrl& list = window->m_list;
    for (int i = 0; i < 300; ++i) window->SplitErrorCode(Reading(0x10, 0, 0, 0));
    // After 300 rows the newest, row 299, must become the bottom row, which needs the view
    // scrolled away from the top.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return AtTheBottom(window, 299); }));
    EXPECT_GT(list.GetTopIndex(), 0);

    // After Clear, three new rows must show from row 0, not scrolled so that row 2 stands alone.
    Click(window, IDC_CLEAR);
    for (int i = 0; i < 3; ++i) window->SplitErrorCode(Reading(0x10, 0, 0, 0));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return list.GetTopIndex() == 0; }))
        << "the list stands at row " << list.GetTopIndex();
    // The page holds more than three rows, so rows 0 to 2 all fit without scrolling.
    EXPECT_GT(list.GetCountPerPage(), 3);

    for (int i = 0; i < 100; ++i) window->SplitErrorCode(Reading(0x10, 0, 0, 0));
    // That makes 103 rows since the clear, so row 102 is the newest.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return AtTheBottom(window, 102); }));
}

enum class Move { KeyUp, KeyDown, KeyHome, KeyEnd, KeyPageDown, Wheel, ScrollBar };

struct ScrollCase {
    const char* name;
    Move move;
    bool autoScrollAfter;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

// Sends one user move to the list: a key click, one wheel notch on the viewport, or a page step on
// the vertical scroll bar.
void Perform(QAbstractScrollArea* view, Move move)
{
    switch (move) {
    case Move::KeyUp: QTest::keyClick(view, Qt::Key_Up); break;
    case Move::KeyDown: QTest::keyClick(view, Qt::Key_Down); break;
    case Move::KeyHome: QTest::keyClick(view, Qt::Key_Home); break;
    case Move::KeyEnd: QTest::keyClick(view, Qt::Key_End); break;
    case Move::KeyPageDown: QTest::keyClick(view, Qt::Key_PageDown); break;
    case Move::Wheel: {
        const QPointF at(10, 10);
        // An angle delta of -120 on the vertical axis is one notch scrolling downward.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        break;
    }
    case Move::ScrollBar: view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    }
}

class ErrorWindowScrolling : public ErrorWindowTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ErrorWindowScrolling, TheUsersMovesInTheListSwitchAutoScrollOff)
{
    CErrorInfoDlg* window = Open(host, 3);
    // Pumping lets the window finish showing before its radio buttons are read.
    testsupport::Pump();
    ASSERT_TRUE(AutoScrollShown(window));
    Perform(ListView(window), GetParam().move);
    testsupport::Pump();
    // After the move, the window's flag, the list's copy of it and the radio buttons must all
    // agree.
    EXPECT_EQ(window->m_bAutoScroll, GetParam().autoScrollAfter ? TRUE : FALSE);
    EXPECT_EQ(window->m_list.m_bAutoScroll, GetParam().autoScrollAfter ? TRUE : FALSE);
    EXPECT_EQ(AutoScrollShown(window), GetParam().autoScrollAfter);
}

// Up, Down, the wheel and the scroll bar switch auto-scroll off; Home, End and Page Down leave it
// on.
INSTANTIATE_TEST_SUITE_P(Moves, ErrorWindowScrolling,
                         testing::Values(ScrollCase{"cursor_up", Move::KeyUp, false},
                                         ScrollCase{"cursor_down", Move::KeyDown, false},
                                         ScrollCase{"wheel", Move::Wheel, false},
                                         ScrollCase{"scroll_bar", Move::ScrollBar, false},
                                         ScrollCase{"home", Move::KeyHome, true},
                                         ScrollCase{"end", Move::KeyEnd, true},
                                         ScrollCase{"page_down", Move::KeyPageDown, true}));

TEST_F(ErrorWindow, WithAutoScrollOffNewRowsLeaveTheViewWhereItIs)
{
    CErrorInfoDlg* window = Open(host, 3);
    // The Off button clears both the window's flag and the list's flag at once.
    Click(window, IDC_AUTO_SCROLL_OFF);
    EXPECT_FALSE(window->m_bAutoScroll);
    EXPECT_FALSE(window->m_list.m_bAutoScroll);
    for (int i = 0; i < 300; ++i) window->SplitErrorCode(Reading(0x10, 0, 0, 0));
    // Three poll periods give any pending scroll time to run, yet the view must still stand at row
    // 0.
    QTest::qWait(3 * CErrorInfoDlg::kPollPeriodMs);
    EXPECT_EQ(window->m_list.GetTopIndex(), 0);

    Click(window, IDC_AUTO_SCROLL_ON);
    EXPECT_TRUE(window->m_list.m_bAutoScroll);
    // Switching back on scrolls to the newest rows without any new reading.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->m_list.GetTopIndex() > 0; }));
}

// The window's texts as the language gives them.
void ExpectLanguage(const CErrorInfoDlg* window, int32_t language)
{
    // Checks the caption, each control's text, and every column's title, minimum width and centre
    // alignment against the text tables.
    EXPECT_EQ(window->GetWindowText(), tovrin_text::kCaption.In(language));
    for (const auto& control : tovrin_text::kControls) {
        EXPECT_EQ(window->GetDlgItemText(static_cast<int>(control.id)), control.text.In(language)) << control.id;
    }
    ASSERT_EQ(window->m_list.GetColumnCount(), kErrorColumnCount);
    for (int column = 0; column < kErrorColumnCount; ++column) {
        EXPECT_EQ(window->m_list.GetColumnTitle(column), tovrin_text::kColumns[column].title.In(language));
        EXPECT_GE(window->m_list.GetColumnWidth(column), tovrin_text::kColumns[column].width);
        EXPECT_EQ(window->m_list.GetColumnFormat(column), LVCFMT_CENTER);
    }
}

TEST_F(ErrorWindow, ALanguageChangeTurnsTheWindowAndNewRowsButNotEarlierRows)
{
    CErrorInfoDlg* window = Open(host, 3);
    ExpectLanguage(window, LANG_CHINESE);
    window->SplitErrorCode(Reading(0x10, 0x03, 0, 0));
    // The language is set through the application object, which passes it on to the open window.
    app.SetLanguage(LANG_ENGLISH);
    ExpectLanguage(window, LANG_ENGLISH);
    window->SplitErrorCode(Reading(0x10, 0x03, 0, 0));
    // Row 0 was read in Chinese and keeps its texts; row 1 was read after the change and is
    // English.
    EXPECT_EQ(window->m_list.GetItemText(0, kCodeColumn), "0x00000010:CAN控制器总线错误");
    EXPECT_EQ(window->m_list.GetItemText(1, kCodeColumn), "0x00000010:CANBus Err");
    EXPECT_EQ(window->m_list.GetItemText(1, kSegmentColumn), "0 0 0 1 1:Frm Start");
}

// The main program's choice as it saves it at exit.
void SaveLanguageChoice(const testsupport::TempDir& folder, const char* entry)
{
    // Writes Sel under LAST in language/config.ini inside the folder the application object was
    // given.
    std::filesystem::create_directories(folder.path() / "language");
    ASSERT_TRUE(kit::WriteProfileString(folder.file("language/config.ini"), "LAST", "Sel", entry));
}

TEST_F(ErrorWindow, TheMainProgramsSavedLanguageHoldsUntilTheHostChoosesOne)
{
    // With "1" saved, the first window opens in English.
    SaveLanguageChoice(folder, "1");
    CErrorInfoDlg* first = Open(host);
    ExpectLanguage(first, LANG_ENGLISH);

    // Once the host picks a language, a later window ignores the saved choice, and the first
    // window follows the host too.
    app.SetLanguage(LANG_CHINESE);
    HostFrame second;
    // As written, the file's choice came back with every window opened, for all of them.
    CErrorInfoDlg* opened = Open(second, 1);
    ExpectLanguage(opened, LANG_CHINESE);
    ExpectLanguage(first, LANG_CHINESE);
}

TEST_F(ErrorWindow, ASavedChoiceOtherThanTheTwoLanguagesChangesNothing)
{
    // "2" is neither language, so the window keeps Chinese.
    SaveLanguageChoice(folder, "2");
    ExpectLanguage(Open(host), LANG_CHINESE);
}

enum class CloseBy { CloseBox, Escape, EdCloseWnd };

struct CloseCase {
    const char* name;
    CloseBy by;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ErrorWindowClosing : public ErrorWindowTest, public testing::WithParamInterface<CloseCase> {};

// Each way of closing must remove the window, send kErrorInfoClosed exactly once and leave
// FindWindow with nothing for the host.
TEST_P(ErrorWindowClosing, TellsTheHostOnceAndTheWindowGoes)
{
    CErrorInfoDlg* window = Open(host);
    const HWND handle = window->GetSafeHwnd();
    switch (GetParam().by) {
    case CloseBy::CloseBox: window->SendMessage(WM_CLOSE); break;
    case CloseBy::Escape: QTest::keyClick(window->GetWidget(), Qt::Key_Escape); break;
    case CloseBy::EdCloseWnd: app.CloseWindow(host.GetSafeHwnd()); break;
    }
    testsupport::Pump();
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(host.closedMessages, 1);
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), nullptr);

    // A second close for the same host finds no window and sends nothing more.
    app.CloseWindow(host.GetSafeHwnd());
    EXPECT_EQ(host.closedMessages, 1);
    // The button works again.
    EXPECT_NE(Open(host), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ErrorWindowClosing,
                         testing::Values(CloseCase{"close_box", CloseBy::CloseBox},
                                         CloseCase{"escape", CloseBy::Escape},
                                         CloseCase{"ed_closewnd", CloseBy::EdCloseWnd}));

// Enter neither closes nor hides the window, whichever control has the focus; a focused push
// button takes it for itself (the export asks for its file).
TEST_F(ErrorWindow, EnterOnAnyControlLeavesTheWindowShown)
{
    CErrorInfoDlg* window = Open(host);
    // Answers each modal that comes up, so the file dialog opened by Enter on the export button
    // returns.
    testsupport::ModalAnswers replies;
    // Presses Enter on each control in turn, recording where it was pressed and whether the window
    // went.
    const testsupport::KeyRound round = testsupport::PressOnEachControl(*window, Qt::Key_Return);
    EXPECT_THAT(round.pressedOn, testing::IsSupersetOf({0u, IDC_ERROR_LIST, IDC_MAX_ROWS, IDC_APPLY, IDC_AUTO_SCROLL_ON,
                                                        IDC_AUTO_SCROLL_OFF, IDC_CLEAR, IDC_EXPORT}));
    EXPECT_EQ(round.windowGoneAt, std::nullopt);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(host.closedMessages, 0);
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), window);
    // Only one modal appears in the whole round: the export's file dialog.
    ASSERT_EQ(replies.seen().size(), 1u);
    EXPECT_EQ(replies.seen()[0].kind, "files");
}

TEST_F(ErrorWindow, OneWindowPerHostAndNoneForHandlesThatAreNotWindows)
{
    CErrorInfoDlg* window = Open(host);
    // A second open for the same host, even for another channel, keeps the existing window.
    app.OpenWindow(host.GetSafeHwnd(), {kDeviceType, kDeviceIndex, 2});
    EXPECT_EQ(app.FindWindow(host.GetSafeHwnd()), window);
    const int shown = static_cast<int>(QApplication::topLevelWidgets().size());

    // A null handle opens no window.
    app.OpenWindow(nullptr, {kDeviceType, kDeviceIndex, 0});
    HWND gone;
    {
        // The frame is destroyed at the end of this block, leaving a handle that no longer names a
        // window.
        HostFrame closed;
        gone = closed.GetSafeHwnd();
    }
    app.OpenWindow(gone, {kDeviceType, kDeviceIndex, 0});
    EXPECT_EQ(app.FindWindow(gone), nullptr);
    // Neither the null handle nor the stale one added a top-level widget.
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), shown);

    // Closing those handles sends nothing to the real host.
    app.CloseWindow(gone);
    app.CloseWindow(nullptr);
    EXPECT_EQ(host.closedMessages, 0);
}

// A host that closes the window again while it is told of the close changes nothing more.
TEST_F(ErrorWindow, AHostThatClosesAgainWhileToldGetsOneMessage)
{
    CErrorInfoDlg* window = Open(host);
    const HWND handle = window->GetSafeHwnd();
    // The host calls CloseWindow again from inside its close handler; the window must still go,
    // with a single message.
    host.onClosed = [this] { app.CloseWindow(host.GetSafeHwnd()); };
    window->SendMessage(WM_CLOSE);
    testsupport::Pump();
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(host.closedMessages, 1);
}

class ErrorWindowExport : public ErrorWindowTest {
protected:
    ErrorWindowExport()
    {
        // Records the path instead of launching anything when the export offers to open the file;
        // the destructor restores the default by passing nullptr.
        kit::SetDesktopOpener([this](const std::string& path) {
            opened.push_back(path);
            return TRUE;
        });
        // Channel 3 is never started here, so only rows fed by hand appear.
        window = Open(host, 3);
    }
    ~ErrorWindowExport() override { kit::SetDesktopOpener(nullptr); }

    using Reply = testsupport::ModalAnswers::Reply;

    // The replies answer the modals in order: first the file dialog's path, then the message box's
    // button. The result lists each modal that came up.
    std::vector<testsupport::ModalSeen> Export(std::vector<Reply> replies)
    {
        testsupport::ModalAnswers answers(std::move(replies));
        Click(window, IDC_EXPORT);
        testsupport::Pump();
        return answers.seen();
    }

    // The first part's name for the path the dialog returns.
    std::string Part() const { return folder.file("ErrInfo(0-1048573).csv"); }

    CErrorInfoDlg* window = nullptr;
    std::vector<std::string> opened;
};

TEST_F(ErrorWindowExport, WritesEveryRowAndOffersToOpenTheFirstPart)
{
    // 0x30005 splits into seven rows, so the file holds the title line and seven rows.
    window->SplitErrorCode(Reading(0x30005, 0x03, 1, 2));
    const auto seen = Export({{folder.file("ErrInfo.csv")}, {"", QMessageBox::Yes}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "导出报表成功，打开文件？");
    EXPECT_EQ(seen[1].title, "注意");
    EXPECT_EQ(opened, std::vector<std::string>{Part()});
    const std::string text = kit::GbkToUtf8(testsupport::TempDir::read(Part()));
    std::vector<std::string> lines;
    // Splits on CRLF; a final piece without CRLF is dropped, so the count also checks that every
    // line ends in CRLF.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "时间,错误码,消极错误代码类型,消极错误属性,消极错误段表示,REC,TEC,仲裁错误段表示,");
    CErrorInfo row;
    for (uint32_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(window->m_pBuffer->GetAt(i, row));
        // The first six rows' time and code texts come from the ring itself.
        EXPECT_EQ(lines[i + 1], row.GetTimeText() + "," + row.GetErrorCodeText() + ",0 0:位错误,0:发送错误,0 0 0 1 1:帧开始,1,2,");
    }
    // The last row is the 0x30005 row itself; substr(16) skips the 15-character time text and its
    // comma.
    EXPECT_EQ(lines[7].substr(16), "0x00030005:设备无连接,0 0:位错误,0:发送错误,0 0 0 1 1:帧开始,1,2,");
}

TEST_F(ErrorWindowExport, AnEmptyListExportsItsTitleLineAndStillAsks)
{
    // Even with no rows the export writes the title and asks whether to open; answering No leaves
    // the opener unused.
    const auto seen = Export({{folder.file("ErrInfo.csv")}, {"", QMessageBox::No}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "导出报表成功，打开文件？");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(kit::GbkToUtf8(testsupport::TempDir::read(Part())),
              "时间,错误码,消极错误代码类型,消极错误属性,消极错误段表示,REC,TEC,仲裁错误段表示,\r\n");
}

TEST_F(ErrorWindowExport, APartThatCannotBeOpenedIsReportedWithoutSuccess)
{
    window->SplitErrorCode(Reading(0x10, 0, 0, 8));
    // A folder under the part's name blocks it, so the box shows that message in place of the
    // success question.
    std::filesystem::create_directory(Part());
    const auto seen = Export({{folder.file("ErrInfo.csv")}, {"", QMessageBox::Ok}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "文件已被打开");
    EXPECT_EQ(seen[1].title, "注意");
    EXPECT_TRUE(opened.empty());
}

class ErrorWindowExportOnAFullDisk : public ErrorWindowExport, public testing::WithParamInterface<bool> {};

// As written, the export emptied the file of the part's name when it began, so that a full disk
// lost it; then the message said that the file was kept also where there was none.
TEST_P(ErrorWindowExportOnAFullDisk, KeepsTheFileOfThePartsNameAndTheMessageSaysSoWhereThereIsOne)
{
    // True puts a file of the part's name in place before the export; false leaves none.
    const bool earlierExport = GetParam();
    window->SplitErrorCode(Reading(0x30005, 0x03, 1, 2));
    const std::string earlier = "an earlier export\r\n";
    if (earlierExport) folder.write(std::filesystem::path(Part()).filename().string(), earlier);
    std::vector<testsupport::ModalSeen> seen;
    {
        // The export runs inside a FileSizeLimit of 100 and must fail to write.
        testsupport::FileSizeLimit fullDisk(100);
        seen = Export({{folder.file("ErrInfo.csv")}, {"", QMessageBox::Ok}});
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text,
              "导出报表失败，无法写入文件：\n" + Part() + (earlierExport ? "\n已有的同名文件保持不变。" : ""));
    // With no earlier file none is left behind; an earlier file keeps its exact content.
    EXPECT_EQ(std::filesystem::exists(Part()), earlierExport);
    if (earlierExport) EXPECT_EQ(testsupport::TempDir::read(Part()), earlier);
    EXPECT_TRUE(opened.empty());
}

INSTANTIATE_TEST_SUITE_P(Parts, ErrorWindowExportOnAFullDisk, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "over_an_earlier_export" : "under_a_new_name");
});

TEST_F(ErrorWindowExport, ACancelledFileDialogExportsNothing)
{
    window->SplitErrorCode(Reading(0x10, 0, 0, 8));
    // A single empty reply cancels the file dialog, so no part is created and no box follows.
    const auto seen = Export({{}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "files");
    EXPECT_FALSE(std::filesystem::exists(Part()));
}

// The export's file dialog and boxes, each brought up by the answers before it.
enum class ExportBox { FileDialog, PartNotOpened, OpenQuestion };

using ExportBoxCase = testsupport::ToolBoxCase<ExportBox>;

class ExportBoxWhoseWindowGoes
    : public ErrorWindowExport,
      public testing::WithParamInterface<std::tuple<ExportBoxCase, testsupport::ToolWindowGoes>> {};

// The window goes while its box is open: the box goes with it, and the export leaves the window
// and its members alone (AddressSanitizer catches a touch).
TEST_P(ExportBoxWhoseWindowGoes, LeavesTheWindowAlone)
{
    // box picks which modal is open when the window goes, and how picks the way it goes.
    const auto& [box, how] = GetParam();
    window->SplitErrorCode(Reading(0x10, 0, 0, 8));
    // For the part box a folder blocks the part; for the open question the export succeeds.
    if (box.box == ExportBox::PartNotOpened) std::filesystem::create_directory(Part());
    std::vector<Reply> replies;
    // Except in the file-dialog case, the first reply gives the path so that the export reaches
    // its box.
    if (box.box != ExportBox::FileDialog) replies.push_back({folder.file("ErrInfo.csv")});
    testsupport::ModalAnswers answers(replies);
    testsupport::BoxSeen seen;
    // The next modal is not answered; instead it makes the host's window go while the modal is
    // open, recording what the modal showed.
    answers.OnNextModal(testsupport::MakeWindowOfBoxGo(app, host.GetSafeHwnd(), how, seen));
    const HWND handle = window->GetSafeHwnd();
    Click(window, IDC_EXPORT);
    // Waits until the hook has seen its modal.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !seen.text.empty(); }));
    EXPECT_FALSE(::IsWindow(handle));
    // seen.text must match the case: nothing for the file dialog, otherwise the box's message.
    EXPECT_EQ(seen.text, testsupport::SeenText(box));
    EXPECT_FALSE(seen.windowStayed);
    EXPECT_EQ(host.closedMessages, 1);
    EXPECT_TRUE(opened.empty());
    // No modal is left behind once the window has gone.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ExportBoxWhoseWindowGoes,
                         testing::Combine(testing::Values(ExportBoxCase{"file_dialog", ExportBox::FileDialog, nullptr},
                                                          ExportBoxCase{"part_not_opened", ExportBox::PartNotOpened,
                                                                        "文件已被打开"},
                                                          ExportBoxCase{"open_question", ExportBox::OpenQuestion,
                                                                        "导出报表成功，打开文件？"}),
                                          testing::ValuesIn(testsupport::kEveryWayAToolWindowGoes)),
                         [](const auto& info) { return testsupport::ToolBoxTestName(info); });

// Two nodes at 1 Mbit/s acknowledge each other's frames; a node at 500 kbit/s sees a bus error
// in every one of them for as long as they send.
class ErrorFlood {
public:
    ErrorFlood()
    {
        // All three channels start before the sending thread, so its first frames already reach
        // them all.
        StartChannel(kSender);
        StartChannel(kPartner);
        StartChannel(kFlooded, 0, kBtr1For500k);
        m_thread = std::thread([this] {
            // 64 zeroed frames per call, sent over and over until m_stop is set.
            CanFrame frames[64]{};
            while (!m_stop) VCI_Transmit(kDeviceType, kDeviceIndex, kSender, frames, 64);
        });
    }
    ~ErrorFlood()
    {
        // m_stop must be set before join, or the thread keeps sending and join never returns.
        m_stop = true;
        m_thread.join();
    }
    // Copying is deleted because the thread holds this object's address.
    ErrorFlood(const ErrorFlood&) = delete;
    ErrorFlood& operator=(const ErrorFlood&) = delete;

    static constexpr uint32_t kSender = 0;
    static constexpr uint32_t kPartner = 1;
    static constexpr uint32_t kFlooded = 2;

private:
    // Written by the destructor on the test thread and read by the sending thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(ErrorWindow, AFloodOfErrorsNeitherHoldsTheWindowNorItsClose)
{
    ErrorFlood flood;
    // The window opens on the flooded channel while the flood is already running.
    CErrorInfoDlg* window = Open(host, ErrorFlood::kFlooded);
    const HWND handle = window->GetSafeHwnd();
    // Thousands of rows must arrive while the event loop keeps running.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->m_pBuffer->count() > 5000; }));
    // The flooded channel's rows carry the receive direction bit.
    EXPECT_EQ(window->m_list.GetItemText(0, kDirectionColumn), "1:接收错误");
    // The close completes inside SendMessage despite the flood: the handle is gone on return,
    // without pumping.
    window->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(host.closedMessages, 1);
}

}  // namespace
}  // namespace tovrintest
