/*
 * Runs the signal list and its header, and fills their cells on demand from m_values. Rows whose
 * signal covers a changed byte are painted by hand. The list also runs the drag of the border
 * between the frame list and the signal list. A press on the list's non-client border raises the
 * drag flags of this list, its header and the window's frame list. Each later pointer move is
 * passed to the window, which moves the border. A release, a client press, or a move without the
 * left button lowers all the flags again and brings back the arrow cursor.
 */
#include "SignalListCtrl.h"

#include "FrameListCtrl.h"
#include "ListCells.h"
#include "SandrelDlg.h"
#include "kit/shell.h"

#include <QAbstractScrollArea>

#include <algorithm>

namespace {

constexpr int kBorderBottomMargin = 2;  // the bottom edge of the border starts no drag cursor

// The columns drawn in red for a signal that covers a changed byte.
bool ShowsChange(int column) { return column == kSignalName || column == kSignalValue || column == kSignalRaw; }

// The global position of a client mouse message of a list or a header.
QPoint GlobalPoint(const kit::CWnd& control, LPARAM lParam)
{
    // Mouse positions are relative to the scroll area's viewport, not to its outer frame, so the
    // viewport is the widget that gets mapped.
    const QWidget* client = static_cast<QAbstractScrollArea*>(control.GetWidget())->viewport();
    return client->mapToGlobal(QPoint(PointX(lParam), PointY(lParam)));
}

}  // namespace

// Keeps the drag going while the pointer crosses the header. The test is for exactly MK_LBUTTON,
// so a move with Shift or Ctrl also held ends the drag. Any release ends it too, as does a new
// press made during the drag.
LRESULT CSglHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pWindow) {
        CSignalListCtrl& list = m_pWindow->m_signalList;
        if (message == WM_MOUSEMOVE && m_bDragging) {
            if (wParam == MK_LBUTTON)
                list.DragDown(GlobalPoint(*this, lParam));
            else
                list.SetDragging(0);
        } else if (message == WM_LBUTTONUP || (message == WM_LBUTTONDOWN && m_bDragging)) {
            list.SetDragging(0);
        }
    }
    return CFrmHeaderCtrl::WindowProc(message, wParam, lParam);
}

// When subclassing fails, m_pWindow stays null, so the header's and the list's drag handling do
// nothing.
BOOL CSignalListCtrl::Attach(UINT id, CSandrelDlg* window)
{
    if (!SubclassDlgItem(id, window)) return FALSE;
    m_pWindow = window;
    m_header.m_pWindow = window;
    m_header.TakeOver(*this);
    SetOwnerData([this](int row, int column) { return OnGetDispInfo(row, column); });
    return TRUE;
}

// m_changed is read by row alongside m_values. The row count never drops below kRows: 3 signals
// give 100 rows, and 150 signals give 150. The flags keep the scroll position and avoid repainting
// the whole list.
void CSignalListCtrl::SetValues(std::vector<CSignalValue> values, std::vector<bool> changed)
{
    m_values = std::move(values);
    m_changed = std::move(changed);
    const int rows = std::max(kRows, static_cast<int>(m_values.size()));
    SetItemCountEx(rows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

std::string CSignalListCtrl::OnGetDispInfo(int row, int column) const
{
    // The padding rows past the decoded signals read as blank cells.
    if (row < 0 || static_cast<size_t>(row) >= m_values.size()) return {};
    std::string text;
    AppendSignalCell(text, row, column, m_values[static_cast<size_t>(row)]);
    return text;
}

// A single call keeps the three drag flags in step. This includes the frame list's flag, so a drag
// started in either list ends in both.
void CSignalListCtrl::SetDragging(BYTE dragging)
{
    m_bDragging = dragging;
    m_header.m_bDragging = dragging;
    if (m_pWindow) m_pWindow->m_frameList.m_bDragging = dragging;
    if (!dragging) ShowSizingCursor(false);
}

void CSignalListCtrl::DragDown(const QPoint& global)
{
    // Outside a drag, moves are ignored.
    if (m_bDragging && m_pWindow) m_pWindow->DragSplitterTo(global);
}

BOOL CSignalListCtrl::OnChildNotify(const NMHDR& notice, LRESULT* result)
{
    // Any other notice returns FALSE and is left to the default handling.
    if (notice.code != NM_CUSTOMDRAW) return FALSE;
    // The record's colours are the answer for the default painting.
    *result = OnCustomDraw(const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(notice)));
    return TRUE;
}

LRESULT CSignalListCtrl::OnCustomDraw(NMLVCUSTOMDRAW& draw) const
{
    using namespace list_colours;
    // Unselected, unchanged cells keep the default painting, returning only the colours. Otherwise
    // the cell is filled and drawn here. For example, a selected and changed name cell gets red,
    // centred text. A selected, unchanged row-number cell is left-aligned.
    const bool selected = draw.uItemState & CDIS_SELECTED;
    const auto row = static_cast<size_t>(draw.iItem);
    const bool changed = row < m_changed.size() && m_changed[row] && ShowsChange(draw.iSubItem);
    draw.clrTextBk = selected ? kSelectedBack : kBack;
    draw.clrText = selected ? kSelectedText : kText;
    if (!selected && !changed) return CDRF_DODEFAULT;
    kit::CDC& dc = *draw.dc;
    dc.FillSolidRect(draw.rc, draw.clrTextBk);
    dc.SetTextColor(changed ? kChanged : draw.clrText);
    const UINT alignment = selected && !changed && draw.iSubItem == kSignalRow ? DT_LEFT : DT_CENTER;
    dc.DrawText(OnGetDispInfo(draw.iItem, draw.iSubItem), draw.rc,
                alignment | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return CDRF_SKIPDEFAULT;
}

LRESULT CSignalListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The drag handling sees each message first, and the default list handling still runs after
    // it.
    OnMouseMessage(message, wParam, lParam);
    return kit::CListCtrl::WindowProc(message, wParam, lParam);
}

void CSignalListCtrl::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
        // Presses on the scroll bars are not drags; any other non-client press, on the border,
        // starts one.
        if (wParam == HTHSCROLL || wParam == HTVSCROLL) break;
        ShowSizingCursor(true);
        SetDragging(1);
        break;
    case WM_NCMOUSEMOVE:
        // The pressed list keeps the pointer: while the drag lasts, every move comes here.
        if (m_bDragging) {
            DragDown(QPoint(PointX(lParam), PointY(lParam)));
        } else {
            RECT rect;
            GetWindowRect(&rect);
            // Over the border the cursor turns to the sizing arrow, except in its bottom
            // kBorderBottomMargin pixels.
            ShowSizingCursor(wParam == HTBORDER && PointY(lParam) < rect.bottom - kBorderBottomMargin);
        }
        break;
    case WM_NCLBUTTONUP: SetDragging(0); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // A press or release inside the client area ends a drag that is still flagged.
        if (m_bDragging) SetDragging(0);
        break;
    case WM_MOUSEMOVE:
        // A move made without exactly the left button ends the drag.
        if (m_bDragging && wParam != MK_LBUTTON) SetDragging(0);
        break;
    default: break;
    }
}

void CSignalListCtrl::ShowSizingCursor(bool show) { kit::SetWindowCursor(*this, show ? kit::IDC_SIZENS : kit::IDC_ARROW); }
