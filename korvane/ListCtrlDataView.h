// The frame list of a channel window: an owner-data report list that holds no texts and asks
// the displayed ring for the cells it paints.
#pragma once

#include "CANGlobal.h"
#include "CycleBuffer.h"
#include "FrameCellFormatter.h"
#include "TimedFrame.h"
#include "kit/window.h"

#include <array>
#include <string>

class QTreeView;
class FrameListModel;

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
    // Repaints the visible rows; the background is not erased first.
    void Invalidate();
    // Deselects every row, then selects row and makes it the current row when the list has it.
    void SelectOnly(int row);
    // The rows painted now, first and last; -1 when none.
    std::pair<int, int> VisibleRows() const;

    CCycleBuffer<_TM_OBJ>* m_pBuffer = nullptr;

private:
    CCANGlobal& m_global;
    QTreeView* m_view = nullptr;
    FrameListModel* m_model = nullptr;
};
