// The frame list of a channel window: an owner-data report list that holds no texts and asks
// the displayed ring for the cells it paints. Each paint of the whole list reads the rows it
// shows from the ring in one pass under its lock, and every paint until the next one shows
// that page, so that rows on screen never come from two states of a ring that moves.
#pragma once

#include "CANGlobal.h"
#include "CycleBuffer.h"
#include "FrameCellFormatter.h"
#include "TimedFrame.h"
#include "kit/window.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class QTreeView;
class FrameListModel;
class FrameListView;

class CListCtrlDataView : public kit::CWnd {
public:
    static constexpr UINT kListId = 101;

    explicit CListCtrlDataView(CCANGlobal& global);
    ~CListCtrlDataView() override;

    // Makes the list in parent: report view, owner data, full-row selection shown without
    // focus, the program's colours, the eight columns.
    void Create(QWidget* parent);
    // The text of row and column of the displayed ring; empty past its stored frames.
    std::string OnGetDispInfo(int row, int column);
    // The themed header.
    void SetHeaderTheme();

    // Widens the columns whose longest text (under the identifier radix now chosen) would be cut
    // short in the list's font; never narrows a column.
    void FitColumnsToTexts();

    // The eight column titles from the current language.
    void LoadColumnTitles();
    std::string GetColumnTitle(int column) const;
    // The row count, without repainting every row.
    void SetItemCount(int count);
    int GetItemCount() const;
    void EnsureVisible(int row);
    // Scrolls so that row is the bottom row of the page; the list stands at its top while the
    // rows up to row fit on one page.
    void ShowAtBottom(int row);
    // Repaints the visible rows; the background is not erased first.
    void Invalidate();
    // Deselects every row, then selects row and makes it the current row when the list has it.
    void SelectOnly(int row);
    // The rows painted now, first and last; -1 when none.
    std::pair<int, int> VisibleRows() const;

    CCycleBuffer<_TM_OBJ>* m_pBuffer = nullptr;

private:
    friend class FrameListView;

    // Around each paint of the view. A paint of the whole viewport, or one that shows rows
    // outside the page, reads the page anew; the page's rows are then answered from it.
    void BeginPaint(bool wholeViewport);
    void EndPaint() { m_painting = false; }
    void ReadPage(std::pair<int, int> rows);
    // Element row of the displayed ring: from the page while painting one of its rows.
    bool ReadRow(int row, _TM_OBJ& item);

    CCANGlobal& m_global;
    QTreeView* m_view = nullptr;
    FrameListModel* m_model = nullptr;
    bool m_painting = false;
    const CCycleBuffer<_TM_OBJ>* m_pageBuffer = nullptr;
    std::pair<int, int> m_pageRows{0, -1};  // first and last row of the page
    std::vector<_TM_OBJ> m_page;            // the stored frames of its rows, from the first
};
