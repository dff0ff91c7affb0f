/*
 * Builds and drives a channel window's frame list: a QTreeView over the kit's report model in
 * owner-data mode, where the model asks OnGetDispInfo for each cell, which reads the stored frame
 * through ReadRow and formats it in the language now in force. FrameListView brackets every paint
 * with BeginPaint and EndPaint, so during a paint the rows on the page come from m_page, read in
 * one locked pass by ReadPage, while reads outside a paint go to the ring itself. While m_pBuffer
 * is null every cell is empty. Create must run before any method that reaches m_view or m_model.
 */
#include "ListCtrlDataView.h"

#include "kit/listctrl.h"
#include "kit/report_delegate.h"
#include "kit/report_model.h"
#include "name_share/Helpers.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QTreeView>

namespace {

const QColor kTextColour(235, 235, 235);
const QColor kBackgroundColour(80, 106, 187);

struct ColumnLayout {
    unsigned titleId;
    Qt::Alignment alignment;
    int width;
};

// One entry per column, in column order: the title's string id, the alignment used for both cells
// and header, and the starting width in pixels, which FitColumnsToTexts may later widen for the
// time and identifier columns.
constexpr ColumnLayout kColumns[korvane::kColumnCount] = {
    {61489, Qt::AlignCenter, 70},  {61490, Qt::AlignCenter, 80},  {61492, Qt::AlignCenter, 80},
    {61493, Qt::AlignCenter, 120}, {61494, Qt::AlignCenter, 100}, {61495, Qt::AlignCenter, 100},
    {61496, Qt::AlignLeft | Qt::AlignVCenter, 80}, {61497, Qt::AlignLeft | Qt::AlignVCenter, 300},
};

// The longest text of a column under the identifier radix, for the columns whose layout width
// the list's font may not leave room for; empty for the others.
QString LongestText(int column, int idRadix)
{
    // Column 2 holds the time and column 3 the identifier; radix 0 is measured as 32 binary
    // digits, and any other radix by the ten digits of the largest 32-bit value.
    constexpr int kTimeColumn = 2;
    constexpr int kIdColumn = 3;
    constexpr int kBinaryRadix = 0;
    constexpr int kBinaryIdDigits = 32;
    if (column == kTimeColumn) return QStringLiteral("00:00:00.000.0");
    if (column == kIdColumn) return idRadix == kBinaryRadix ? QString(kBinaryIdDigits, '0') : QStringLiteral("4294967295");
    return {};
}

}  // namespace

// The kit's report model with the columns' alignments and titles that change.
class FrameListModel : public kit::ReportModel {
public:
    using kit::ReportModel::ReportModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Every valid cell takes its column's alignment from kColumns; all other roles fall
        // through to the kit's model.
        if (role == Qt::TextAlignmentRole && index.isValid())
            return QVariant::fromValue(kColumns[index.column()].alignment);
        return kit::ReportModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Horizontal sections inside the eight columns answer from titles, so LoadColumnTitles can
        // relabel them without rebuilding the columns.
        if (orientation == Qt::Horizontal && section >= 0 && section < korvane::kColumnCount) {
            if (role == Qt::DisplayRole) return QString::fromStdString(titles[section]);
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kColumns[section].alignment);
            if (role == Qt::SizeHintRole) return {};  // the header's own height; widths are set
        }
        return kit::ReportModel::headerData(section, orientation, role);
    }

    // Marks every horizontal section changed, so the header repaints the new titles.
    void TitlesChanged() { emit headerDataChanged(Qt::Horizontal, 0, korvane::kColumnCount - 1); }

    std::array<std::string, korvane::kColumnCount> titles;
};

// The list's view: every paint shows one page of the ring (CListCtrlDataView::BeginPaint).
class FrameListView : public QTreeView {
public:
    FrameListView(CListCtrlDataView& list, QWidget* parent) : QTreeView(parent), m_list(list) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The uncovered region is empty exactly when this paint covers the whole viewport; only
        // then is the page read again regardless of what it already holds.
        const QRegion uncovered = QRegion(viewport()->rect()).subtracted(event->region());
        m_list.BeginPaint(uncovered.isEmpty());
        QTreeView::paintEvent(event);
        // Ends the paint after the base class has drawn, so reads the model makes between paints
        // go back to the live ring.
        m_list.EndPaint();
    }

    // Scrolling copies the rows already on screen, painted from an older state of the ring;
    // they are painted again with the rows that come into view.
    void scrollContentsBy(int dx, int dy) override
    {
        QTreeView::scrollContentsBy(dx, dy);
        // Only vertical scrolls repaint the whole viewport; a horizontal scroll shows the same
        // rows.
        if (dy != 0) viewport()->update();
    }

private:
    CListCtrlDataView& m_list;
};

CListCtrlDataView::CListCtrlDataView(CCANGlobal& global) : m_global(global) {}

CListCtrlDataView::~CListCtrlDataView() = default;

void CListCtrlDataView::Create(QWidget* parent)
{
    // The model is parented to the view and the view to parent, so Qt deletes both with parent.
    m_view = new FrameListView(*this, parent);
    m_model = new FrameListModel(m_view);
    for (int column = 0; column < korvane::kColumnCount; ++column) {
        m_model->titles[column] = name_share::LoadResString(kColumns[column].titleId);
        m_model->InsertColumn(column, m_model->titles[column], kColumns[column].width);
    }
    // The lambda holds this, so the model's cell requests reach this list's OnGetDispInfo for
    // every cell it shows.
    m_model->SetOwnerData([this](int row, int column) { return OnGetDispInfo(row, column); });
    m_view->setModel(m_model);
    m_view->setItemDelegate(new kit::ReportDelegate(m_view));
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->header()->setStretchLastSection(false);
    // The header takes the layout widths, then FitColumnsToTexts widens any that the font would
    // cut short.
    for (int column = 0; column < korvane::kColumnCount; ++column)
        m_view->header()->resizeSection(column, kColumns[column].width);
    FitColumnsToTexts();
    // Selection stays visible when the list has no focus.
    QPalette palette = m_view->palette();
    // Both colour groups copy the Active group's highlight, so an unfocused list draws its
    // selection the same way; text and both base colours take the fixed pair, so alternate rows
    // show no stripes.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, kTextColour);
        palette.setColor(group, QPalette::Base, kBackgroundColour);
        palette.setColor(group, QPalette::AlternateBase, kBackgroundColour);
        palette.setColor(group, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
    }
    m_view->setPalette(palette);
    CreateHandle(m_view);
}

std::string CListCtrlDataView::OnGetDispInfo(int row, int column)
{
    // A row past the stored frames, or a null ring, gives an empty cell; the texts are taken for
    // the language index in force at this call, so a language change shows on the next paint.
    _TM_OBJ item;
    if (!ReadRow(row, item)) return {};
    const korvane::FrameTexts& texts = korvane::CachedFrameTexts(m_global.m_nLanguageSel);
    return korvane::FrameCellFormatter(texts, m_global.GetDisplaySettings()).CellText(row, column, item);
}

bool CListCtrlDataView::ReadRow(int row, _TM_OBJ& item)
{
    // Outside a paint, or for a row off the page, the ring itself is read. Example: page rows 40
    // to 59, row 45 is m_page[5]; if the ring held only three of those rows at ReadPage, m_page
    // has 3 elements and row 45 gives false.
    const auto [first, last] = m_pageRows;
    if (!m_painting || row < first || row > last) return m_pBuffer && m_pBuffer->Get(item, row);
    const std::size_t index = static_cast<std::size_t>(row - first);
    if (index >= m_page.size()) return false;
    item = m_page[index];
    return true;
}

void CListCtrlDataView::BeginPaint(bool wholeViewport)
{
    const std::pair<int, int> rows = VisibleRows();
    // The page still serves when it came from the same ring and covers every visible row: a page
    // of 40 to 59 serves visible rows 42 to 59, but rows 41 to 60, or a changed m_pBuffer, make it
    // read anew.
    const bool onPage = m_pageBuffer == m_pBuffer && rows.first >= m_pageRows.first && rows.second <= m_pageRows.second;
    if (wholeViewport || !onPage) ReadPage(rows);
    m_painting = true;
}

void CListCtrlDataView::ReadPage(std::pair<int, int> rows)
{
    // Ring and rows are recorded before the early return, so a null ring or an empty list leaves
    // an empty page that still counts as read for those rows.
    m_pageBuffer = m_pBuffer;
    m_pageRows = rows;
    m_page.clear();
    if (!m_pBuffer || rows.first < 0) return;
    // The lock holds the ring for the whole pass, so the page is one state of it; the loop stops
    // at the first row the ring lacks, leaving m_page shorter than the row range.
    CCycleBuffer<_TM_OBJ>::CAutoLockCritical lock(*m_pBuffer);
    _TM_OBJ item;
    for (int row = rows.first; row <= rows.second && m_pBuffer->Get(item, row); ++row) m_page.push_back(item);
}

void CListCtrlDataView::SetHeaderTheme()
{
    m_view->header()->setStyleSheet(
        "QHeaderView::section { color: #000000; padding: 2px 4px; border: 0px;"
        " border-right: 1px solid #6a8ccb; border-bottom: 1px solid #6a8ccb;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f9fcfd, stop:1 #d3dbe9); }");
}

void CListCtrlDataView::FitColumnsToTexts()
{
    constexpr int kCellPadding = 16;
    for (int column = 0; column < korvane::kColumnCount; ++column) {
        // Only the time and identifier columns return a text; 16 pixels are added to the measured
        // width for the cell's padding.
        const QString text = LongestText(column, m_global.ShowIDType);
        if (text.isEmpty()) continue;
        const int needed = m_view->fontMetrics().horizontalAdvance(text) + kCellPadding;
        if (m_view->header()->sectionSize(column) < needed) m_view->header()->resizeSection(column, needed);
    }
}

void CListCtrlDataView::LoadColumnTitles()
{
    for (int column = 0; column < korvane::kColumnCount; ++column)
        m_model->titles[column] = name_share::LoadResString(kColumns[column].titleId);
    m_model->TitlesChanged();
}

std::string CListCtrlDataView::GetColumnTitle(int column) const
{
    // column must lie in 0 to kColumnCount - 1.
    return m_model->titles[static_cast<std::size_t>(column)];
}

void CListCtrlDataView::SetItemCount(int count)
{
    m_model->SetItemCount(count);
}

int CListCtrlDataView::GetItemCount() const
{
    return m_model->GetItemCount();
}

void CListCtrlDataView::EnsureVisible(int row)
{
    // Rows outside the model's count are ignored rather than passed to scrollTo.
    if (row < 0 || row >= m_model->GetItemCount()) return;
    m_view->scrollTo(m_model->index(row, 0));
}

void CListCtrlDataView::ShowAtBottom(int row)
{
    kit::ShowRowAtBottom(*m_view, row);
}

void CListCtrlDataView::Invalidate()
{
    m_view->viewport()->update();
}

void CListCtrlDataView::SelectOnly(int row)
{
    // The selection is cleared before the range check, so an out-of-range row leaves nothing
    // selected; ClearAndSelect with Rows selects the whole row and makes it current.
    m_view->selectionModel()->clearSelection();
    if (row < 0 || row >= m_model->GetItemCount()) return;
    const QModelIndex index = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::pair<int, int> CListCtrlDataView::VisibleRows() const
{
    // Rows under the viewport's top and bottom edges at x 0; when the bottom edge lies below the
    // last row, the last row stands in. Example: 12 rows in a viewport with room for 20 give 0 and
    // 11; an empty list gives -1 and -1.
    const QModelIndex first = m_view->indexAt(QPoint(0, 0));
    if (!first.isValid()) return {-1, -1};
    QModelIndex last = m_view->indexAt(QPoint(0, m_view->viewport()->height() - 1));
    return {first.row(), last.isValid() ? last.row() : m_model->GetItemCount() - 1};
}
