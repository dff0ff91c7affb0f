// The bit grid in the layouts of the ten filter modes: its columns and rows, the bits behind
// its buttons, clicks, and the code/mask pair written into it and read back.
#include "FilterDialogFixture.h"

#include <QColor>
#include <QHeaderView>

#include <bit>

#include <random>

namespace {

using filtertest::Caption;
using filtertest::ClickCell;
using filtertest::CodeAndMask;

// A title as one line: "ID\n.\n05" reads "ID.05".
std::string OneLine(std::string text)
{
    std::erase(text, '\n');
    return text;
}

// Adds a column's token to a group's text, writing a run of bits falling by one as "a-b" and
// a run of columns without a button as one "-".
void AddToken(std::vector<std::string>& tokens, int bit)
{
    // A negative bit (no button, or a button that sets no bit) joins a run of such columns into
    // one "-".
    if (bit < 0) {
        if (tokens.empty() || tokens.back() != "-") tokens.emplace_back("-");
        return;
    }
    if (!tokens.empty() && tokens.back() != "-") {
        std::string& last = tokens.back();
        const std::size_t dash = last.find('-');
        // Takes the last number of the previous token: "19-16" gives 16 and "3" gives 3. If the
        // new bit is one lower, the run is extended. With ["19-16"], bit 3 is pushed as a new
        // token, joined later as "19-16,3", and bit 2 then turns it into "3-2".
        const int end = std::stoi(dash == std::string::npos ? last : last.substr(dash + 1));
        if (end == bit + 1) {
            last = last.substr(0, dash) + "-" + std::to_string(bit);
            return;
        }
    }
    tokens.push_back(std::to_string(bit));
}

std::string Join(const std::vector<std::string>& tokens)
{
    std::string text;
    for (const std::string& token : tokens) text += (text.empty() ? "" : ",") + token;
    return text;
}

// The bit a button stands for, found by setting it alone to "1".
int BitOf(CReportCANFilter& grid, int row, int item)
{
    const FilterGridItem* cell = grid.GetItem(row, item);
    if (!cell || !cell->button) return -1;
    const std::string caption = cell->text;
    // Starts from an all-open grid so that only this button can set a code bit, then reads its
    // index with countr_zero and restores the caption. It returns -1 where there is no button and
    // -2 where a "1" sets no bit.
    grid.SetBits(0, 0xFFFFFFFF);
    grid.SetButtonCaption(row, item, "1");
    uint32_t code = 0, mask = 0;
    grid.GetBits(&code, &mask);
    grid.SetButtonCaption(row, item, caption);
    return code ? std::countr_zero(code) : -2;
}

struct Layout {
    std::string titles, filter1, filter2;
};

// The grid by groups ("|" after each): its titles first..last, and the bits of each row's buttons.
Layout Describe(CReportCANFilter& grid)
{
    // Column 0 is 70 wide, titled columns 22 and separators 10. A group is written only when a
    // separator column follows it, which is why every expected string ends in "|".
    Layout layout;
    EXPECT_EQ(grid.GetColumnWidth(0), 70);
    std::vector<std::string> titles, row1, row2;
    const auto endGroup = [&] {
        layout.titles += (titles.size() > 1 ? titles.front() + ".." + titles.back() : Join(titles)) + "|";
        layout.filter1 += Join(row1) + "|";
        layout.filter2 += Join(row2) + "|";
        titles.clear();
        row1.clear();
        row2.clear();
    };
    for (int item = 1; item < grid.GetColumnCount(); ++item) {
        const std::string title = OneLine(grid.GetItem(0, item)->text);
        if (title.empty()) {
            EXPECT_EQ(grid.GetColumnWidth(item), 10) << item;
            endGroup();
            continue;
        }
        EXPECT_EQ(grid.GetColumnWidth(item), 22) << item;
        titles.push_back(title);
        AddToken(row1, BitOf(grid, 1, item));
        AddToken(row2, BitOf(grid, 2, item));
    }
    // Row 2 is absent in single-row layouts. Its tokens are replaced by "none".
    if (grid.GetRowCount() < 3) layout.filter2 = "none";
    return layout;
}

struct LayoutCase {
    int mode;
    Layout expected;
};

const std::string kStandardIds = "ID.10..ID.08|ID.07..ID.00|";
const std::string kExtendedIds = "ID.28..ID.24|ID.23..ID.16|ID.15..ID.08|ID.07..ID.00|";

class FilterGridTest : public filtertest::FilterDialogFixture {};

TEST_F(FilterGridTest, EveryModeLaysOutItsGroups)
{
    // In mode 4, RTR is bit 20 and the two data bytes are bits 15 to 8 and 7 to 0. In mode 6,
    // filter 1's Data0 is split over bits 19 to 16 and 3 to 0, filter 2's RTR is bit 4, and filter
    // 2 has no data buttons.
    const LayoutCase cases[] = {
        {0, {kStandardIds, "31-29|28-21|", "none"}},
        {1, {kStandardIds, "31-29|28-21|", "none"}},
        {2, {kExtendedIds, "31-27|26-19|18-11|10-3|", "none"}},
        {3, {kStandardIds, "31-29|28-21|", "none"}},
        {4, {kStandardIds + "RTR|Data0.07..Data0.00|Data1.07..Data1.00|", "31-29|28-21|20|15-8|7-0|", "none"}},
        {5, {kStandardIds, "31-29|28-21|", "15-13|12-5|"}},
        {6, {kStandardIds + "RTR|Data0.07..Data0.00|", "31-29|28-21|20|19-16,3-0|", "15-13|12-5|4|-|"}},
        {7, {kExtendedIds, "31-27|26-19|18-11|10-3|", "none"}},
        {8, {kExtendedIds + "RTR|", "31-27|26-19|18-11|10-3|2|", "none"}},
        {9, {"ID.28..ID.21|ID.20..ID.13|", "31-24|23-16|", "15-8|7-0|"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.mode);
        OpenInMode(c.mode);
        const Layout layout = Describe(Grid());
        EXPECT_EQ(layout.titles, c.expected.titles);
        EXPECT_EQ(layout.filter1, c.expected.filter1);
        EXPECT_EQ(layout.filter2, c.expected.filter2);
    }
}

TEST_F(FilterGridTest, TitlesLabelsAndButtonsOfATwoRowLayout)
{
    OpenInMode(6);
    CReportCANFilter& grid = Grid();
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItem(0, 0)->text, "");
    EXPECT_EQ(grid.GetItem(1, 0)->text, "滤波器1\n");
    EXPECT_EQ(grid.GetItem(2, 0)->text, "滤波器2\n");
    // Titles are stacked one character per line: "ID.10" over three lines and "Data0.07" over six.
    EXPECT_EQ(grid.GetItem(0, 1)->text, "ID\n.\n10");
    EXPECT_EQ(grid.GetItem(0, 14)->text, "R\nT\nR");
    EXPECT_EQ(grid.GetItem(0, 16)->text, "D\na\nt\na\n0\n.07");
    const QAbstractItemModel& model = *grid.model();
    const QColor lightBlue(200, 200, 255);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), lightBlue);
    EXPECT_EQ(model.data(model.index(0, 16), Qt::BackgroundRole).value<QColor>(), lightBlue);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 4), Qt::BackgroundRole).isValid());  // a separator
    // The data cells have buttons in the filter 1 row only; every button starts at "X".
    EXPECT_EQ(Caption(grid, 1, 16), "X");
    EXPECT_FALSE(grid.GetItem(2, 16)->button);
    EXPECT_EQ(grid.GetItem(2, 16)->text, "");
    EXPECT_FALSE(grid.GetItem(1, 4)->button);
    // Titles of six lines make the title row taller than the two-line filter rows.
    EXPECT_GE(grid.rowHeight(0), 5 * grid.fontMetrics().height());
    EXPECT_GT(grid.rowHeight(0), grid.rowHeight(1));
    // ButtonRect makes the button 20 pixels wide inside the 22-pixel column.
    EXPECT_EQ(CReportCANFilter::ButtonRect(grid.visualRect(model.index(1, 1))).width(), 20);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
}

TEST_F(FilterGridTest, EveryLayoutReadsBackWhatItShows)
{
    // A fixed seed keeps the 50 random pairs the same on every run.
    std::mt19937 random(1034);
    for (int mode = 0; mode < CDlgCANFilter::kModeCount; ++mode) {
        SCOPED_TRACE(mode);
        OpenInMode(mode);
        CReportCANFilter& grid = Grid();
        uint32_t code = 0, mask = 0;
        // Reading back after SetBits(0, 0) sets mask bits only where no button covers a bit, so
        // the complement gives the set of shown bits.
        grid.SetBits(0, 0);
        grid.GetBits(&code, &mask);
        const uint32_t shown = ~mask;
        EXPECT_NE(shown, 0u);
        std::vector<std::pair<uint32_t, uint32_t>> pairs{{0, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x24600000, 0x001FFFFF}};
        for (int i = 0; i < 50; ++i) pairs.emplace_back(random(), random());
        for (const auto& [setCode, setMask] : pairs) {
            grid.SetBits(setCode, setMask);
            grid.GetBits(&code, &mask);
            // Bits not shown always read back as open, and open bits always read back with a code
            // of 0.
            EXPECT_EQ(mask, setMask | ~shown) << std::hex << setCode << "/" << setMask;
            EXPECT_EQ(code, setCode & ~mask) << std::hex << setCode << "/" << setMask;
        }
    }
}

TEST_F(FilterGridTest, AnAllOpenMaskShowsXOnEveryButton)
{
    OpenInMode(4);
    CReportCANFilter& grid = Grid();
    // With every bit open, every button shows "X" whatever the code holds.
    grid.SetBits(0x12345678, 0xFFFFFFFF);
    for (int item = 1; item < grid.GetColumnCount(); ++item) {
        if (grid.GetItem(1, item)->button) {
            EXPECT_EQ(Caption(grid, 1, item), "X") << item;
        }
    }
}

TEST_F(FilterGridTest, AGridWithoutGroupsIsEmptyAndOpen)
{
    OpenInMode(3);
    CReportCANFilter& grid = Grid();
    // Reset followed by Rebuild leaves no groups: no rows or columns, an all-open pair, and null
    // for any item.
    grid.Reset();
    grid.Rebuild();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    uint32_t code = 1, mask = 0;
    grid.GetBits(&code, &mask);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    EXPECT_EQ(grid.GetItem(1, 1), nullptr);
}

struct ClickCase {
    int mode;
    int row;
    int item;
    int clicks;
    const char* caption;
    const char* codeAndMask;
};

TEST_F(FilterGridTest, ButtonClicksStepTheirBit)
{
    // Each click steps X to 1 to 0 and back to X. In mode 9, item 17 of filter 1 is ID.13 at bit
    // 16 (0x00010000), and filter 2's first item is bit 15. In mode 8, item 34 is RTR at bit 2.
    const ClickCase cases[] = {
        {3, 1, 12, 1, "1", "00200000/FFDFFFFF"},  // ID.00 of filter 1
        {3, 1, 12, 2, "0", "00000000/FFDFFFFF"},
        {3, 1, 12, 3, "X", "00000000/FFFFFFFF"},
        {3, 1, 1, 1, "1", "80000000/7FFFFFFF"},   // ID.10
        {9, 1, 17, 1, "1", "00010000/FFFEFFFF"},  // ID.13 of filter 1
        {9, 2, 1, 2, "0", "00000000/FFFF7FFF"},   // ID.28 of filter 2
        {6, 2, 14, 1, "1", "00000010/FFFFFFEF"},  // RTR of filter 2
        {6, 1, 23, 1, "1", "00000001/FFFFFFFE"},  // Data0.00
        {8, 1, 34, 1, "1", "00000004/FFFFFFFB"},  // RTR of an extended frame
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.row << " item " << c.item);
        CDlgCANFilter& dialog = OpenInMode(c.mode);
        for (int i = 0; i < c.clicks; ++i) ClickCell(Grid(), c.row, c.item);
        EXPECT_EQ(Caption(Grid(), c.row, c.item), c.caption);
        EXPECT_EQ(CodeAndMask(dialog), c.codeAndMask);
        // Code and mask are parsed back from the text: the first 8 hex digits, and those after the
        // "/" at index 9.
        EXPECT_EQ(dialog.GetFilterState().accCode, std::stoul(std::string(c.codeAndMask).substr(0, 8), nullptr, 16));
        EXPECT_EQ(dialog.GetFilterState().accMask, std::stoul(std::string(c.codeAndMask).substr(9), nullptr, 16));
    }
}

TEST_F(FilterGridTest, ClicksOutsideTheButtonsChangeNothing)
{
    CDlgCANFilter& dialog = OpenInMode(6);
    ClickCell(Grid(), 1, 1);
    const std::string before = CodeAndMask(dialog);
    ASSERT_EQ(before, "80000000/7FFFFFFF");
    // Cells with no button: titles, filter labels, the separator at item 4, and the data cells of
    // filter 2.
    const std::pair<int, int> cells[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 4}, {1, 4}, {2, 4}, {2, 16}, {2, 24}};
    for (const auto& [row, item] : cells) {
        SCOPED_TRACE(testing::Message() << row << "/" << item);
        ClickCell(Grid(), row, item);
        EXPECT_EQ(CodeAndMask(dialog), before);
    }
    EXPECT_EQ(Caption(Grid(), 1, 1), "1");
    // The button is 20 pixels wide in its cell: the cell's last pixel is beside it.
    const QRect cell = Grid().visualRect(Grid().model()->index(1, 2));
    // Clicking the rightmost pixel of the 22-pixel cell misses the 20-pixel button.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, QPoint(cell.right(), cell.center().y()));
    EXPECT_EQ(CodeAndMask(dialog), before);
}

TEST_F(FilterGridTest, ADisabledGridTakesNoClicks)
{
    // Modes 0, 1 and 2 disable the grid, so a click on ID.00 leaves "X" and the all-open pair.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CDlgCANFilter& dialog = OpenInMode(mode);
        EXPECT_FALSE(Grid().isEnabled());
        ClickCell(Grid(), 1, 12);
        EXPECT_EQ(Caption(Grid(), 1, 12), "X");
        EXPECT_EQ(CodeAndMask(dialog), "00000000/FFFFFFFF");
    }
}

}  // namespace
