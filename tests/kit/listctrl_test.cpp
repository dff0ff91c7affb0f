/*
 * Tests kit::CListCtrl, a list control shown through a Qt tree view, inside a dialog built from a
 * template. ListCtrlTest makes a single-selection owner-data report list of 200 rows whose texts
 * come from a row/column callback. It pumps events and then clears the recorded notices, so each
 * test starts from an empty record. ListDialog records item-changed and user-scroll notices and
 * can answer custom draw, while RecordingList logs mouse messages and can keep notices before the
 * dialog sees them. Two parameterised suites pair an action with the notices it must produce, and
 * a recount with what must be painted afterwards; the last two tests use a list that stores its
 * own rows.
 */
#include "kit/listctrl.h"

#include "DialogTemplates.h"
#include "PaintedCells.h"
#include "QtApp.h"
#include "kit/report_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::Control;
using testsupport::kChild;
using testsupport::Pump;
using testsupport::Template;

// The one control id in each template; ListDialog checks every non-draw notice against it.
constexpr WORD kListId = 30;
constexpr DWORD LVS_REPORT = 1, LVS_SINGLESEL = 4, LVS_OWNERDATA = 0x1000;

// One recorded notice, cut down to comparable fields. ItemChanged leaves trigger and key at their
// defaults, and UserScroll leaves row at -1 and both states at 0, so the defaulted == compares
// whole records.
struct Notice {
    UINT code;
    int row = -1;
    UINT oldState = 0;
    UINT newState = 0;
    NMLVUSERSCROLL::Trigger trigger = NMLVUSERSCROLL::kScrollBar;
    UINT key = 0;
    bool operator==(const Notice&) const = default;
};

// Lets gtest print a failing vector of notices field by field instead of as raw bytes.
void PrintTo(const Notice& n, std::ostream* os)
{
    *os << "{code " << static_cast<int>(n.code) << ", row " << n.row << ", " << n.oldState << "->" << n.newState
        << ", trigger " << n.trigger << ", key " << n.key << "}";
}

Notice ItemChanged(int row, UINT oldState, UINT newState)
{
    return Notice{LVN_ITEMCHANGED, row, oldState, newState};
}

Notice UserScroll(NMLVUSERSCROLL::Trigger trigger, UINT key = 0)
{
    // Scroll notices name no item, so row stays -1 and both states stay 0.
    return Notice{LVN_USERSCROLL, -1, 0, 0, trigger, key};
}

// A dialog with one owner-data report list of 200 rows, recording the list's notices.
class ListDialog : public kit::CDialog {
public:
    // Custom draw is answered before the idFrom check, and it returns TRUE with result untouched
    // when no handler is set. Of the other notices, only item-changed and user-scroll are
    // recorded; the rest are accepted silently.
    BOOL OnControlNotify(const NMHDR& notice, LRESULT* result) override
    {
        if (notice.code == NM_CUSTOMDRAW) {
            const auto& draw = reinterpret_cast<const NMLVCUSTOMDRAW&>(notice);
            // The const_cast lets the handler write colours into the structure the list reads back
            // after the call, as CustomDrawColoursAndPaintsCells relies on.
            if (customDraw) *result = customDraw(const_cast<NMLVCUSTOMDRAW&>(draw));
            return TRUE;
        }
        EXPECT_EQ(notice.idFrom, kListId);
        if (notice.code == LVN_ITEMCHANGED) {
            const auto& item = reinterpret_cast<const NMLISTVIEW&>(notice);
            notices.push_back(ItemChanged(item.iItem, item.uOldState, item.uNewState));
        } else if (notice.code == LVN_USERSCROLL) {
            const auto& scroll = reinterpret_cast<const NMLVUSERSCROLL&>(notice);
            notices.push_back(UserScroll(scroll.trigger, scroll.key));
        }
        return TRUE;
    }

    std::vector<Notice> notices;
    std::function<LRESULT(NMLVCUSTOMDRAW&)> customDraw;
};

// Records the mouse messages that reach the list, and may keep its notices from the dialog.
class RecordingList : public kit::CListCtrl {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Records every message numbered within this range, which takes in the client and
        // non-client left-button messages that MouseMessagesReachTheList expects. It then passes
        // the message on unchanged, so the list behaves as before.
        if (message >= WM_NCMOUSEMOVE && message <= WM_LBUTTONUP) mouse.push_back(message);
        return kit::CListCtrl::WindowProc(message, wParam, lParam);
    }
    BOOL OnChildNotify(const NMHDR& notice, LRESULT*) override
    {
        // FALSE lets the notice go on to the dialog; TRUE keeps it in the list, and the dialog
        // never gets it.
        if (!keepNotices) return FALSE;
        kept.push_back(notice.code);
        return TRUE;
    }

    std::vector<UINT> mouse;
    std::vector<UINT> kept;
    bool keepNotices = false;
};

class ListCtrlTest : public testing::Test {
public:
    // The order matters: the application must exist before any widget, and SubclassDlgItem needs
    // the dialog's child to exist. Pumping and then clearing drops the notices that setup itself
    // caused, so the expected lists hold only the action's own notices.
    void SetUp() override
    {
        testsupport::App();
        const auto t = Template({Control("SysListView32", kListId, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA | WS_BORDER,
                                         "", 0, 0, 200, 120)},
                                WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(dialog.CreateIndirect(t));
        ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
        list.InsertColumn(0, "Row", LVCFMT_CENTER, 60);
        list.InsertColumn(1, "Text", LVCFMT_LEFT, 120);
        // Each cell shows "row:column", so row 300, column 1 reads "300:1".
        list.SetOwnerData([](int row, int column) { return std::to_string(row) + ":" + std::to_string(column); });
        list.SetItemCountEx(200);
        Pump();
        dialog.notices.clear();
    }
    void TearDown() override { dialog.DestroyWindow(); }

    QTreeView* View() const { return static_cast<QTreeView*>(list.GetWidget()); }
    // The cell rectangle is in the view's coordinates. Its centre is mapped into the viewport,
    // where mouse events arrive below the header; for example, left 0, right 60, top 20, bottom 40
    // gives (30, 30) before mapping.
    QPoint RowCentre(int row) const
    {
        RECT cell;
        EXPECT_TRUE(list.GetSubItemRect(row, 0, &cell));
        return View()->viewport()->mapFrom(View(), QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    }

    ListDialog dialog;
    RecordingList list;
};

using Action = std::function<void(ListCtrlTest&)>;

// One action against the exact notices the dialog must get, in order; an empty list means the
// action must stay silent.
struct NoticeCase {
    const char* name;
    Action action;
    std::vector<Notice> expected;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class ListNoticeTest : public ListCtrlTest, public testing::WithParamInterface<NoticeCase> {};

// What the user does, and what the program does, against the notices the dialog gets: the
// user's scrolling is told, the program's is not.
TEST_P(ListNoticeTest, SendsTheNoticesOfEachAction)
{
    // Pumping before comparing lets queued notices arrive.
    GetParam().action(*this);
    Pump();
    EXPECT_EQ(dialog.notices, GetParam().expected);
}

constexpr UINT kSelFoc = LVIS_SELECTED | LVIS_FOCUSED;

// A click gives focus and then selection as two notices on the same row. Wheel, scroll-bar and
// Page Down scrolling each add one user-scroll notice, and Page Down first focuses and selects row
// 0. Scrolling done by the program stays silent.
INSTANTIATE_TEST_SUITE_P(
    Actions, ListNoticeTest,
    testing::Values(
        NoticeCase{"click_selects_and_focuses",
                   [](ListCtrlTest& t) { QTest::mouseClick(t.View()->viewport(), Qt::LeftButton, {}, t.RowCentre(2)); },
                   {ItemChanged(2, 0, LVIS_FOCUSED), ItemChanged(2, LVIS_FOCUSED, kSelFoc)}},
        NoticeCase{"set_item_state_is_told_too",
                   [](ListCtrlTest& t) { t.list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED); },
                   {ItemChanged(4, 0, LVIS_SELECTED)}},
        NoticeCase{"wheel",
                   [](ListCtrlTest& t) {
                       // A vertical angle delta of -120 is one wheel notch downward.
                       QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, {},
                                         Qt::NoScrollPhase, false);
                       QApplication::sendEvent(t.View()->viewport(), &wheel);
                   },
                   {UserScroll(NMLVUSERSCROLL::kWheel)}},
        NoticeCase{"scroll_bar_step",
                   [](ListCtrlTest& t) { t.View()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); },
                   {UserScroll(NMLVUSERSCROLL::kScrollBar)}},
        NoticeCase{"page_down_key",
                   [](ListCtrlTest& t) { QTest::keyClick(t.View(), Qt::Key_PageDown); },
                   {ItemChanged(0, 0, LVIS_FOCUSED), ItemChanged(0, LVIS_FOCUSED, kSelFoc),
                    UserScroll(NMLVUSERSCROLL::kKey, VK_NEXT)}},
        NoticeCase{"letter_key_is_no_scroll", [](ListCtrlTest& t) { QTest::keyClick(t.View(), Qt::Key_A); }, {}},
        NoticeCase{"ensure_visible", [](ListCtrlTest& t) { t.list.EnsureVisible(150, FALSE); }, {}},
        NoticeCase{"set_scroll_pos", [](ListCtrlTest& t) { t.list.SetScrollPos(SB_VERT, 90); }, {}},
        NoticeCase{"new_row_count", [](ListCtrlTest& t) { t.list.SetItemCountEx(5000, LVSICF_NOSCROLL); }, {}}));

// The scroll position counts rows, not pixels: position 40 makes row 40 the top. EnsureVisible on
// the last row, 199, makes the top 200 minus the rows per page, so five rows per page would give
// 195. More than two rows must fit for these checks to mean anything.
TEST_F(ListCtrlTest, ScrollsByRows)
{
    ASSERT_GT(list.GetCountPerPage(), 2);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetScrollPos(SB_VERT, 40);
    EXPECT_EQ(list.GetTopIndex(), 40);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 40);
    list.EnsureVisible(199, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 200 - list.GetCountPerPage());
}

// A growing owner-data list keeps what the user sees with LVSICF_NOSCROLL; a plain new count
// starts the list afresh.
TEST_F(ListCtrlTest, NewRowCountKeepsTheViewOnlyWhenAsked)
{
    // With LVSICF_NOSCROLL, growing to 300 keeps selection 10 and top 5. Shrinking to 8 drops the
    // mark to -1 because row 10 no longer exists. A plain count of 300, then 301, clears the
    // selection made on row 3. The new row 300 takes its text from the callback.
    list.SetItemState(10, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetScrollPos(SB_VERT, 5);
    list.SetItemCountEx(300, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    EXPECT_EQ(list.GetItemCount(), 300);
    EXPECT_EQ(list.GetSelectionMark(), 10);
    EXPECT_EQ(list.GetTopIndex(), 5);
    list.SetItemCountEx(8, LVSICF_NOSCROLL);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    list.SetItemCountEx(300);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemCountEx(301);
    EXPECT_EQ(list.GetSelectionMark(), -1);
    EXPECT_EQ(list.GetItemText(300, 1), "300:1");
}

// A row is one line of the list's font high, whatever the first row shows when the list is laid
// out anew: in the application's font Chinese texts come in a fallback font of a taller line, and
// a text may hold a line break.
TEST_F(ListCtrlTest, RowsStayOneLineHighWhateverTheFirstRowShows)
{
    // The application's font, not the view's own, so that texts without glyphs in it fall back to
    // other fonts.
    View()->setFont(QApplication::font());
    std::string shown;
    // The callback reads shown by reference, so each layout pass paints the text set just before
    // it.
    list.SetOwnerData([&shown](int, int) { return shown; });
    list.SetItemCountEx(200);
    const auto rowHeight = [this] {
        RECT cell{};
        EXPECT_TRUE(list.GetSubItemRect(0, 0, &cell));
        return cell.bottom - cell.top;
    };
    const int oneLine = rowHeight();
    const std::pair<const char*, std::function<void()>> layouts[] = {
        {"a new count", [this] { list.SetItemCountEx(200); }},
        {"a column's new title", [this] { list.SetColumnTitle(1, "接收"); }},
    };
    // Each text is tried under both ways of laying the list out anew, and every row must keep the
    // height measured first.
    for (const char* text : {"Rx", "接收", "发送 0x00000123", "two\nlines"}) {
        for (const auto& [layout, layOut] : layouts) {
            shown = text;
            layOut();
            EXPECT_EQ(rowHeight(), oneLine) << text << " after " << layout;
        }
    }
}

// Setting the row count of an owner-data list whose rows stay while their values change, by
// the list or straight on its model, keeping the view or not.
struct RecountCase {
    const char* name;
    std::function<void(kit::CListCtrl&, int rows)> setCount;
    int rowsAfter;
};

void PrintTo(const RecountCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListRecountTest : public ListCtrlTest, public testing::WithParamInterface<RecountCase> {};

// Every new count shows the values of that moment on screen, also when the count is the same.
TEST_P(ListRecountTest, ShowsTheValuesOfEachCount)
{
    // generation is captured by reference: raising it changes every value while the rows stay, and
    // only a recount can show the new values. PaintedCells records what is painted in the text
    // column, and PumpUntil waits for the screen to catch up.
    constexpr int kTextColumn = 1;
    int generation = 1;
    list.SetOwnerData([&generation](int row, int) { return std::to_string(generation) + "/" + std::to_string(row); });
    list.SetItemCountEx(200);
    testsupport::PaintedCells painted(*View(), kTextColumn);
    dialog.ShowWindow(TRUE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return painted.At(0) == "1/0"; })) << painted.At(0);

    generation = 2;
    GetParam().setCount(list, GetParam().rowsAfter);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return painted.At(0) == "2/0" && painted.At(1) == "2/1"; }))
        << "on screen: " << painted.At(0) << ", " << painted.At(1);
    EXPECT_EQ(list.GetItemCount(), GetParam().rowsAfter);
}

// The last argument names each instance after its case, so a failure shows which way of recounting
// broke.
INSTANTIATE_TEST_SUITE_P(
    Ways, ListRecountTest,
    testing::Values(
        RecountCase{"same_count_on_the_model_keeping_the_view",
                    [](kit::CListCtrl& l, int rows) { kit::ReportModelOf(l.GetWidget())->SetItemCount(rows, true); },
                    200},
        RecountCase{"more_rows_on_the_model_keeping_the_view",
                    [](kit::CListCtrl& l, int rows) { kit::ReportModelOf(l.GetWidget())->SetItemCount(rows, true); },
                    201},
        RecountCase{"fewer_rows_on_the_model_keeping_the_view",
                    [](kit::CListCtrl& l, int rows) { kit::ReportModelOf(l.GetWidget())->SetItemCount(rows, true); },
                    150},
        RecountCase{"same_count_on_the_model_afresh",
                    [](kit::CListCtrl& l, int rows) { kit::ReportModelOf(l.GetWidget())->SetItemCount(rows); }, 200},
        RecountCase{"same_count_keeping_the_scroll_position",
                    [](kit::CListCtrl& l, int rows) { l.SetItemCountEx(rows, LVSICF_NOSCROLL); }, 200},
        RecountCase{"same_count_afresh", [](kit::CListCtrl& l, int rows) { l.SetItemCountEx(rows); }, 200}),
    [](const testing::TestParamInfo<RecountCase>& info) { return std::string(info.param.name); });

TEST_F(ListCtrlTest, ColumnsChangeAtRunTime)
{
    // The new column at index 1 pushes "Text" to index 2, giving three columns.
    list.InsertColumn(1, "Mid", LVCFMT_RIGHT, 40);
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnTitle(1), "Mid");
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
    EXPECT_EQ(list.GetColumnWidth(1), 40);
    // LVCFMT_RIGHT must reach the header as right alignment.
    EXPECT_EQ(View()->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    list.SetColumnTitle(0, "No.");
    list.SetColumnWidth(0, 33);
    EXPECT_EQ(View()->header()->sectionSize(0), 33);
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "No.");
    EXPECT_TRUE(list.DeleteColumn(1));
    // Index 5 is past the two columns left, so deleting it fails.
    EXPECT_FALSE(list.DeleteColumn(5));
    // After "Mid" is deleted, "Text" moves back to index 1.
    EXPECT_EQ(list.GetColumnTitle(1), "Text");
}

// Widths chosen for the narrower fonts of another desktop: a column comes in as wide as its title
// needs; one wide enough keeps its width.
TEST_F(ListCtrlTest, AColumnComesInNoNarrowerThanItsTitle)
{
    const std::string title = "A title much wider than ten pixels";
    list.InsertColumn(2, title, LVCFMT_CENTER, 10);
    // The requested width of 10 is raised to more than the title's pixel advance.
    EXPECT_GT(list.GetColumnWidth(2), View()->header()->fontMetrics().horizontalAdvance(QString::fromStdString(title)));
    list.InsertColumn(3, "Wide", LVCFMT_LEFT, 300);
    EXPECT_EQ(list.GetColumnWidth(3), 300);
}

// The header stands as high as its captions, whatever widths the columns were given.
TEST_F(ListCtrlTest, HeaderShowsItsCaptions)
{
    EXPECT_GE(View()->header()->height(), View()->header()->fontMetrics().height());
    EXPECT_EQ(View()->header()->sectionSize(1), 120);
    // The viewport starts on the pixel right below the header's bottom edge.
    EXPECT_EQ(View()->viewport()->geometry().top(), View()->header()->geometry().bottom() + 1);
}

// A list's rows repaint when its window is invalidated, not only its frame.
TEST_F(ListCtrlTest, InvalidatingTheListRepaintsItsRows)
{
    // Counts paint events on the viewport and returns false, so painting goes on as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    dialog.ShowWindow(TRUE);
    Pump();
    // The filter is installed only after the first pump, so only paints caused by Invalidate are
    // counted.
    View()->viewport()->installEventFilter(&counter);
    list.Invalidate();
    Pump();
    EXPECT_GT(counter.paints, 0);
}

// A list whose own class keeps its notices: the dialog never sees them.
TEST_F(ListCtrlTest, NoticesReflectedToTheListFirst)
{
    list.keepNotices = true;
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.kept, std::vector<UINT>{LVN_ITEMCHANGED});
    EXPECT_TRUE(dialog.notices.empty());
}

TEST_F(ListCtrlTest, MouseMessagesReachTheList)
{
    // A press and release on a row, then a press on the scroll bar, must arrive as client button
    // messages and then a non-client one.
    QTest::mousePress(View()->viewport(), Qt::LeftButton, {}, RowCentre(1));
    QTest::mouseRelease(View()->viewport(), Qt::LeftButton, {}, RowCentre(1));
    QTest::mousePress(View()->verticalScrollBar(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(list.mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN}));
}

// The custom-draw answer: changed colours paint with the default drawing, a skipped cell is
// left as the handler painted it.
TEST_F(ListCtrlTest, CustomDrawColoursAndPaintsCells)
{
    // Row 0, column 0 gets a blue text background and default drawing. Row 0, column 1 is filled
    // red by the handler and skipped, so the red must survive. Every other cell draws by default.
    dialog.customDraw = [](NMLVCUSTOMDRAW& draw) -> LRESULT {
        if (draw.iItem != 0) return CDRF_DODEFAULT;
        if (draw.iSubItem == 0) {
            draw.clrTextBk = RGB(0, 0, 255);
            return CDRF_DODEFAULT;
        }
        draw.dc->FillSolidRect(draw.rc, RGB(255, 0, 0));
        return CDRF_SKIPDEFAULT;
    };
    dialog.GetWidget()->show();
    const QImage image = View()->viewport()->grab().toImage();
    RECT first, second;
    ASSERT_TRUE(list.GetSubItemRect(0, 0, &first));
    ASSERT_TRUE(list.GetSubItemRect(0, 1, &second));
    const QPoint offset = View()->viewport()->pos();
    // The grab is in viewport coordinates and the cell rectangles are in the view's, so the
    // viewport offset is subtracted. Adding 2 samples inside the first cell, clear of its edge.
    EXPECT_EQ(image.pixelColor(QPoint(first.left + 2, first.top + 2) - offset), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(QPoint((second.left + second.right) / 2, (second.top + second.bottom) / 2) - offset),
              QColor(255, 0, 0));
}

// A list without owner data: rows, texts and item data are held by the list itself.
TEST(ListCtrlStoredRows, KeepTextsItemDataAndSelection)
{
    testsupport::App();
    ListDialog dialog;
    const auto t = Template({Control("SysListView32", kListId, LVS_REPORT, "", 0, 0, 200, 120)}, kChild);
    ASSERT_TRUE(dialog.CreateIndirect(t));
    kit::CListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
    // Id 99 is not in the template, so subclassing fails.
    EXPECT_FALSE(kit::CListCtrl().SubclassDlgItem(99, &dialog));
    list.InsertColumn(0, "Name");
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, "row" + std::to_string(row));
        list.SetItemData(row, 100 + row);
    }
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Deleting row 0 moves row1 to index 0, and the row with data 102 and the selection to index
    // 1. Row 7 does not exist.
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(list.DeleteItem(7));
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "row1");
    EXPECT_EQ(list.GetItemData(1), 102u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
    dialog.DestroyWindow();
    // Destroying the dialog also detaches the list from its window.
    EXPECT_EQ(list.GetSafeHwnd(), nullptr);
}

// Deleting the selected row of a single-selection list selects no other row, so that deleting
// "while a row is selected" ends.
TEST(ListCtrlStoredRows, DeletingTheSelectedRowLeavesNoneSelected)
{
    testsupport::App();
    ListDialog dialog;
    const auto t = Template({Control("SysListView32", kListId, LVS_REPORT | LVS_SINGLESEL, "", 0, 0, 200, 120)}, kChild);
    ASSERT_TRUE(dialog.CreateIndirect(t));
    kit::CListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
    list.InsertColumn(0, "Name");
    for (int row = 0; row < 3; ++row) list.InsertItem(row, "row" + std::to_string(row));
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(list.DeleteItem(1));
    // The single selection is not passed to a neighbour, while the row below moves up to index 1.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetItemText(1, 0), "row2");
    dialog.DestroyWindow();
}

}  // namespace
