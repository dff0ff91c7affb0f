/*
 * Serves an owner-data list of frame records. OnGetDispInfo reads the record at a row from the
 * ring the window set, and the shared field functions format it. Custom drawing repaints selected
 * rows, and in the classified view it repaints the data column byte by byte. Notifications feed
 * the owning window: a new selection is decoded and remembered for the view shown, and dragging
 * the scroll bar turns auto-scroll off. Mouse messages are seen before the list handles them, so
 * the border between the lists can be dragged.
 */
#include "FrameListCtrl.h"

#include "FrameFields.h"
#include "SandrelDlg.h"
#include "SandrelTexts.h"

#include <QAbstractScrollArea>

namespace {

constexpr char kByteCell[] = "AA ";  // a data byte and its blank: the step of the drawn bytes
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

BOOL CFrameListCtrl::Attach(UINT id, CSandrelDlg* window)
{
    // The window is kept only after subclassing succeeds; on failure m_pWindow stays null and the
    // handlers do nothing.
    if (!SubclassDlgItem(id, window)) return FALSE;
    m_pWindow = window;
    m_header.TakeOver(*this);
    // From here cells are asked for on demand; until LoadTexts runs, the type and direction cells
    // come out empty.
    SetOwnerData([this](int row, int column) { return OnGetDispInfo(row, column); });
    return TRUE;
}

void CFrameListCtrl::LoadTexts()
{
    m_texts = {LoadSandrelText(IDS_STANDARD_FRAME), LoadSandrelText(IDS_EXTENDED_FRAME),
               LoadSandrelText(IDS_DATA_FRAME),     LoadSandrelText(IDS_REMOTE_FRAME),
               LoadSandrelText(IDS_SEND),          LoadSandrelText(IDS_RECEIVE)};
}

std::string CFrameListCtrl::OnGetDispInfo(int row, int column) const
{
    CFrameData record;
    // A missing ring, a negative row or a row the ring no longer holds gives an empty cell.
    if (!m_pBuffer || row < 0 || !m_pBuffer->GetAt(static_cast<uint32_t>(row), record)) return {};
    std::string text;
    AppendFrameField(text, FrameFieldOfColumn(column, m_bJ1939), row, record, m_texts);
    return text;
}

BOOL CFrameListCtrl::OnChildNotify(const NMHDR& notice, LRESULT* result)
{
    switch (notice.code) {
    case NM_CUSTOMDRAW:
        // The record's colours are the answer for the default painting.
        *result = OnCustomDraw(const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(notice)));
        return TRUE;
    case LVN_ITEMCHANGED: OnItemChanged(reinterpret_cast<const NMLISTVIEW&>(notice)); break;
    case LVN_USERSCROLL: OnUserScroll(reinterpret_cast<const NMLVUSERSCROLL&>(notice)); break;
    default: return FALSE;
    }
    *result = 0;
    return TRUE;
}

LRESULT CFrameListCtrl::OnCustomDraw(NMLVCUSTOMDRAW& draw) const
{
    using namespace list_colours;
    const bool selected = draw.uItemState & CDIS_SELECTED;
    draw.clrTextBk = selected ? kSelectedBack : kBack;
    draw.clrText = selected ? kSelectedText : kText;
    // In the classified view the data column is painted here. A row without data bytes, or one the
    // ring cannot return, falls back to default painting.
    if (m_bClassified && draw.iSubItem == m_nDataColumn) {
        CFrameData record;
        if (!m_pBuffer || !m_pBuffer->GetAt(static_cast<uint32_t>(draw.iItem), record) ||
            frame_fields::DataByteCount(record.frame) == 0) {
            return CDRF_DODEFAULT;
        }
        DrawDataBytes(draw, record);
        return CDRF_SKIPDEFAULT;
    }
    // Unselected rows keep default painting with the colours set above. Selected cells are painted
    // here in full, so the selection colours cover the whole cell.
    if (!selected) return CDRF_DODEFAULT;
    kit::CDC& dc = *draw.dc;
    dc.FillSolidRect(draw.rc, draw.clrTextBk);
    dc.SetTextColor(draw.clrText);
    RECT rect = draw.rc;
    UINT format = DT_CENTER;
    // The first and last columns are left-aligned and indented by a third of the width of "AA ";
    // the other columns are centred.
    if (draw.iSubItem == 0 || draw.iSubItem == GetColumnCount() - 1) {
        rect.left += dc.GetTextWidth(kByteCell) / 3;
        format = DT_LEFT;
    }
    dc.DrawText(OnGetDispInfo(draw.iItem, draw.iSubItem), rect, format | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return CDRF_SKIPDEFAULT;
}

// Each byte in a step of "AA ", red when bit 7 - i of the row's changed bytes is set.
void CFrameListCtrl::DrawDataBytes(NMLVCUSTOMDRAW& draw, const CFrameData& record) const
{
    kit::CDC& dc = *draw.dc;
    dc.FillSolidRect(draw.rc, draw.clrTextBk);
    const int step = dc.GetTextWidth(kByteCell);
    int x = draw.rc.left + step / 3;
    for (int i = 0; i < frame_fields::DataByteCount(record.frame); ++i, x += step) {
        const uint8_t byte = record.frame.data[i];
        // Byte 0 tests 0x80 and byte 7 tests 0x01: a changedBytes of 0x41 paints bytes 1 and 7
        // red.
        const bool changed = record.changedBytes & (0x80 >> i);
        dc.SetTextColor(changed ? list_colours::kChanged : draw.clrText);
        const std::string text = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        dc.DrawText(text, RECT{x, draw.rc.top, x + step, draw.rc.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

void CFrameListCtrl::OnItemChanged(const NMLISTVIEW& change)
{
    // Only changes that set some state count, so deselections are ignored; DecodeSelection still
    // runs for row -1.
    if (!(change.uChanged & LVIF_STATE) || change.uNewState == 0 || !m_pWindow) return;
    const int row = change.iItem;
    m_pWindow->DecodeSelection(row);
    if (row < 0) return;
    if (m_bClassified) {
        // The row is remembered for the current view, and only when that view's store holds it.
        if (static_cast<uint32_t>(row) < m_pWindow->m_classifiedFrames.count()) m_pWindow->m_nSelectedClassified = row;
    } else if (static_cast<uint32_t>(row) < m_pWindow->m_allFrames.count()) {
        m_pWindow->m_nSelectedAll = row;
    }
}

// Only the scroll bar: the wheel and the keys leave auto-scroll as it is.
void CFrameListCtrl::OnUserScroll(const NMLVUSERSCROLL& scroll)
{
    if (scroll.trigger != NMLVUSERSCROLL::kScrollBar || !m_pWindow) return;
    // The tool button is released only if auto-scroll was on; the flag is cleared either way.
    if (m_pWindow->m_bAutoScroll) m_pWindow->PressToolButton(ID_AUTO_SCROLL, FALSE);
    m_pWindow->m_bAutoScroll = 0;
}

LRESULT CFrameListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The drag sees each message first, and the list still handles every message.
    OnMouseMessage(message, wParam, lParam);
    return kit::CListCtrl::WindowProc(message, wParam, lParam);
}

// While the border is dragged, the pointer over the rows with the left button alone, or over
// the list's border, moves it; anything else ends the drag.
void CFrameListCtrl::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_bDragging || !m_pWindow) return;
    switch (message) {
    case WM_MOUSEMOVE:
        // Equality with MK_LBUTTON means the left button with no other button or key held. The
        // point is relative to the rows' viewport, so it is mapped to global coordinates.
        if (wParam == MK_LBUTTON) {
            const QWidget* rows = static_cast<QAbstractScrollArea*>(GetWidget())->viewport();
            m_pWindow->DragSplitterTo(rows->mapToGlobal(QPoint(PointX(lParam), PointY(lParam))));
        } else {
            m_pWindow->m_signalList.SetDragging(0);
        }
        break;
    // Non-client moves hand their point to DragSplitterTo unchanged.
    case WM_NCMOUSEMOVE: m_pWindow->DragSplitterTo(QPoint(PointX(lParam), PointY(lParam))); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    // Any press or release ends the drag by clearing the signal list's dragging state.
    case WM_NCLBUTTONUP: m_pWindow->m_signalList.SetDragging(0); break;
    default: break;
    }
}
