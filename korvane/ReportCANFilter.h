// The bit grid of the acceptance-filter dialog (template 150 names it by the class
// "XTPReport"): an acceptance code and mask shown bit by bit, each bit a button stepping
// "X" (don't care), "1" and "0". Column groups say which bit of the code/mask word each column
// shows in the row of filter 1 and of filter 2.
//
// Layout: a label column (70 pixels), then per group one 22-pixel column per bit and one
// 10-pixel separator. Row 0 holds the groups' titles on a light-blue ground and plays the
// header; row 1 is filter 1; row 2, present when a group has two rows, filter 2.
//
// A click on a cell button goes to the owner as WM_NOTIFY (wParam the control id, lParam an
// NMREPORTITEMBUTTON with the row and the item clicked); the grid itself changes no caption.
#pragma once

#include "kit/dialog.h"
#include "kit/listctrl.h"

#include <QTableView>

#include <cstdint>
#include <string>
#include <vector>

// One group of adjacent bit columns.
struct FilterBitGroup {
    std::vector<std::string> titles;  // per column, left to right
    std::vector<int> filter1Bits;     // per column, the bit (0-31) shown in the row of filter 1
    std::vector<int> filter2Bits;     // per column, the bit shown in the row of filter 2; empty with one row
    int32_t rowCount = 1;             // 1: cells in the filter 1 row only; 2: in both rows
};

// One cell: a text, or a button showing its caption.
struct FilterGridItem {
    std::string text;
    bool button = false;
    bool titleGround = false;  // painted on the title row's light blue
};

// One row of bit cells: the label of a string id, then per flag a cell, holding a button "X"
// where the flag is non-zero.
class CReportCANFilterRecord {
public:
    CReportCANFilterRecord(unsigned labelId, const std::vector<int>& flags);

    std::vector<FilterGridItem> m_items;
};

inline constexpr UINT NM_REPORTITEMBUTTONCLICK = static_cast<UINT>(-1001);

struct NMREPORTITEMBUTTON {
    NMHDR hdr;
    int row = 0;
    int item = 0;
};

inline constexpr COLORREF kFilterTitleColour = RGB(200, 200, 255);

class FilterGridModel;
class FilterGridDelegate;

class CReportCANFilter : public QTableView {
public:
    static constexpr int kLabelColumnWidth = 70;
    static constexpr int kBitColumnWidth = 22;
    static constexpr int kSeparatorWidth = 10;
    static constexpr int kButtonWidth = 20;
    static constexpr unsigned kFilter1Label = 61538;
    static constexpr unsigned kFilter2Label = 61539;

    // The grid of control id, telling owner of its button clicks.
    CReportCANFilter(HWND owner, int id, QWidget* parent);

    void InitLook();
    void AddGroup(FilterBitGroup group);
    // No rows, no columns, no groups.
    void Reset();
    // Columns and rows anew from the groups.
    void Rebuild();
    // The pair into the button captions: "X" for a mask bit 1, else the code bit.
    void SetBits(uint32_t code, uint32_t mask);
    // The pair from the button captions; bits that no button shows are don't care (mask 1, code 0).
    void GetBits(uint32_t* code, uint32_t* mask) const;

    int GetRowCount() const;
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    // The cell of row and item; nullptr outside the grid.
    const FilterGridItem* GetItem(int row, int item) const;
    void SetButtonCaption(int row, int item, const std::string& caption);
    // Where the button of a cell lies: kButtonWidth wide, centred, as high as the cell.
    static QRect ButtonRect(const QRect& cell);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ClearGroups();
    // Calls visit(row, item, bit) for every button, group by group, filter 1 before filter 2.
    template <typename Visit>
    void ForEachButton(Visit visit) const;
    // The cell whose button lies under the point of the viewport; invalid elsewhere.
    QModelIndex ButtonAt(const QPoint& point) const;
    void SetPressed(const QModelIndex& index);

    HWND m_owner;
    int m_id;
    FilterGridModel* m_model;
    FilterGridDelegate* m_delegate;
    std::vector<FilterBitGroup> m_groups;
};

// Makes the dialog build its report control class "XTPReport" as the filter bit grid.
void RegisterFilterGridControl(kit::CDialog& dialog);
// The grid of a control built from a template; nullptr for other widgets.
CReportCANFilter* ReportCANFilterOf(QWidget* control);
