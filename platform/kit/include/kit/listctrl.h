// Report lists (SysListView32) and their header controls, as a window class of their own.
//
// A dialog builds every SysListView32 control as a report view on a ReportModel. A CListCtrl
// attached to such a control (SubclassDlgItem) gets a handle and drives it: columns with
// titles, widths and alignment; stored rows with texts and item data, or owner data (the row
// count only, every cell asked of the display function when painted); selection and focus;
// scrolling; painting held back with SetRedraw.
//
// Notices go to the dialog as WM_NOTIFY (wParam the control id, lParam the notice record), first
// reflected to the attached CListCtrl's OnChildNotify, which may keep them (MFC's reflected
// notifications):
//
//   LVN_ITEMCHANGED  NMLISTVIEW: a row's selected or focused state changed (iItem, uOldState,
//                    uNewState, uChanged = LVIF_STATE), by the user or by SetItemState
//   LVN_USERSCROLL   NMLVUSERSCROLL: the user scrolled with the scroll bar, the wheel, or a key
//                    that moves (arrows, page keys, Home, End); scrolling by the program
//                    (EnsureVisible, SetScrollPos, a new row count) sends nothing
//   NM_CUSTOMDRAW    NMLVCUSTOMDRAW: one cell is about to be painted; the answer CDRF_DODEFAULT
//                    paints it with the record's colours (which the handler may change),
//                    CDRF_SKIPDEFAULT leaves it as the handler painted it through the record's CDC
//
// Mouse messages reach the attached CListCtrl (and a CHeaderCtrl that took over the list's
// header) through WindowProc before the control's own handling: WM_LBUTTONDOWN, WM_LBUTTONUP and
// WM_MOUSEMOVE over the rows (wParam MK_ flags, lParam client position), WM_NCLBUTTONDOWN,
// WM_NCLBUTTONUP and WM_NCMOUSEMOVE over the border or a scroll bar (wParam the hit-test code
// HTBORDER, HTVSCROLL or HTHSCROLL).
#pragma once

#include "kit/window.h"

#include <functional>
#include <string>

class QAbstractItemView;
class QPainter;
class QWidget;

namespace kit {
class CDC;
}

using COLORREF = DWORD;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}

// Column formats.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Item states and the next-item search.
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
inline constexpr UINT LVIF_STATE = 0x8;
inline constexpr UINT LVNI_ALL = 0x0;
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;

// SetItemCountEx: keep the scroll position and the selection (LVSICF_NOSCROLL). The list shows
// its rows anew at every count, asking only for the cells on screen, so LVSICF_NOINVALIDATEALL
// has nothing left to spare and changes nothing.
inline constexpr DWORD LVSICF_NOINVALIDATEALL = 0x1;
inline constexpr DWORD LVSICF_NOSCROLL = 0x2;

inline constexpr int SB_VERT = 1;

// Notice codes (WM_NOTIFY).
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_USERSCROLL = static_cast<UINT>(-190);

// Custom drawing.
inline constexpr DWORD CDDS_ITEMPREPAINT = 0x10001;
inline constexpr DWORD CDDS_SUBITEM = 0x20000;
inline constexpr UINT CDIS_SELECTED = 0x1;
inline constexpr LRESULT CDRF_DODEFAULT = 0x0;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x4;

// Text drawing formats.
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOPREFIX = 0x800;

// Mouse messages.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr WPARAM MK_LBUTTON = 0x1;
inline constexpr WPARAM MK_RBUTTON = 0x2;
inline constexpr WPARAM MK_SHIFT = 0x4;
inline constexpr WPARAM MK_CONTROL = 0x8;
inline constexpr WPARAM MK_MBUTTON = 0x10;
inline constexpr WPARAM HTHSCROLL = 6;
inline constexpr WPARAM HTVSCROLL = 7;
inline constexpr WPARAM HTBORDER = 18;

// Key codes carried by LVN_USERSCROLL.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_DOWN = 0x28;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
};

struct NMLVUSERSCROLL {
    enum Trigger { kScrollBar, kWheel, kKey };
    NMHDR hdr;
    Trigger trigger = kScrollBar;
    UINT key = 0;  // the VK_ code for kKey
};

struct NMLVCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    kit::CDC* dc = nullptr;
    RECT rc;              // the cell
    int iItem = 0;        // row
    int iSubItem = 0;     // column
    UINT uItemState = 0;  // CDIS_SELECTED
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
};

namespace kit {

class CDialog;
class ReportModel;
class ReportView;

// A drawing surface for one paint: a custom-draw handler paints a cell through it.
class CDC {
public:
    explicit CDC(QPainter& painter) : m_painter(painter) {}

    void FillSolidRect(const RECT& rect, COLORREF colour);
    void SetTextColor(COLORREF colour) { m_textColour = colour; }
    COLORREF GetTextColor() const { return m_textColour; }
    // Draws text in rect with the DT_ format, in the text colour and the painter's font.
    void DrawText(const std::string& text, const RECT& rect, UINT format);
    // Width of the text in pixels in the painter's font.
    int GetTextWidth(const std::string& text) const;
    QPainter& GetPainter() { return m_painter; }

private:
    QPainter& m_painter;
    COLORREF m_textColour = 0;
};

class CHeaderCtrl;

// Scrolls view so that row is the bottom row of its page: what a list that follows its newest
// row shows. The view stands at its top while the rows up to row fit on one page. FALSE, with
// nothing scrolled, when the view's model has no such row.
BOOL ShowRowAtBottom(QAbstractItemView& view, int row);

class CListCtrl : public CWnd {
public:
    using DisplayFunction = std::function<std::string(int row, int column)>;

    // Takes over the report list control id of dialog. FALSE when there is no such control or
    // it is not a report list.
    BOOL SubclassDlgItem(UINT id, CDialog* dialog);

    // Columns. A column is inserted at least as wide as its title needs.
    int InsertColumn(int column, const std::string& title, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    BOOL SetColumnTitle(int column, const std::string& title);
    std::string GetColumnTitle(int column) const;
    int GetColumnFormat(int column) const;

    // Stored rows.
    int InsertItem(int row, const std::string& text);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    BOOL SetItemText(int row, int column, const std::string& text);
    BOOL SetItemData(int row, uintptr_t data);
    uintptr_t GetItemData(int row) const;

    // Owner data: the cells come from display; the row count alone is kept. Every
    // SetItemCountEx, also to the same count, repaints the rows on screen with display's answers
    // of that moment; with LVSICF_NOSCROLL the scroll position and the selection of the rows
    // that remain stay.
    void SetOwnerData(DisplayFunction display);
    void SetItemCountEx(int count, DWORD flags = 0);
    int GetItemCount() const;
    // The cell's text as the list shows it.
    std::string GetItemText(int row, int column) const;

    // Selection and focus.
    BOOL SetItemState(int row, UINT state, UINT mask);
    UINT GetItemState(int row, UINT mask) const;
    // The first row after start (-1: from the top) with the LVNI_ state; -1 when none.
    int GetNextItem(int start, UINT flags) const;
    int GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }

    // Scrolling: rows are the scroll unit.
    BOOL EnsureVisible(int row, BOOL partialOK);
    // Makes row the bottom row of the page (ShowRowAtBottom); FALSE when the list has no such row.
    BOOL ShowAtBottom(int row);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    int GetScrollPos(int bar) const;
    void SetScrollPos(int bar, int position);
    // The rectangle of a cell in the list's client coordinates; FALSE when the row is not laid out.
    BOOL GetSubItemRect(int row, int column, RECT* rect) const;
    // Repaints the rows without erasing the background first.
    void RedrawItems(int first, int last);

    // The header control (the list's child); nullptr before SubclassDlgItem.
    QWidget* GetHeaderWidget() const;

private:
    ReportView* View() const;
    ReportModel* Model() const;
    // Rows from first on are about to go: they lose the selection and the focus.
    void ForgetRowsFrom(int first);
};

// A list's header control, taken over by a class of the module's own (for its mouse messages).
class CHeaderCtrl : public CWnd {
public:
    // Takes over the header of list; FALSE when the list has none or it is taken already.
    BOOL SubclassHeaderOf(CListCtrl& list);
    int GetItemCount() const;
};

}  // namespace kit
