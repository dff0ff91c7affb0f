/*
 * Answers the error list's cells from the window's ring and turns auto-scroll off on the user's
 * scrolling. Attach hooks the control, its header and the owner-data callback. Each painted cell
 * copies its row's record out of the ring under the ring's lock and formats one column. A user
 * scroll clears the list's flag once and tells the window.
 */
#include "ErrorInfoListCtrl.h"

#include "ErrorInfoDlg.h"

std::string ErrorCellText(CErrorInfo& record, int row, int column)
{
    switch (column) {
    // The index is the ring position, so once a full ring drops its oldest record every shown
    // index shifts down by one.
    case kIndexColumn: return std::to_string(row);
    case kTimeColumn: return record.GetTimeText();
    case kCodeColumn: return record.GetErrorCodeText();
    case kTypeColumn: return record.GetErrorTypeText();
    case kDirectionColumn: return record.GetDirectionText();
    case kSegmentColumn: return record.GetSegmentText();
    case kRecColumn: return std::to_string(record.rxErrors);
    case kTecColumn: return std::to_string(record.txErrors);
    case kArbitrationColumn: return record.GetArbitrationLostText();
    default: return {};
    }
}

BOOL CErrorInfoListCtrl::Attach(UINT id, CErrorInfoDlg* window, const TCycleBuffer<CErrorInfo>* buffer)
{
    if (!SubclassDlgItem(id, window)) return FALSE;
    m_pWindow = window;
    m_pBuffer = buffer;
    m_header.TakeOver(*this);
    SetOwnerData([this](int row, int column) { return OnGetDispInfo(row, column); });
    return TRUE;
}

std::string CErrorInfoListCtrl::OnGetDispInfo(int row, int column) const
{
    CErrorInfo record;
    // GetAt refuses rows at or past the ring's count, so rows inside the item count that the ring
    // does not yet fill come out blank, as they do before Attach.
    if (!m_pBuffer || row < 0 || !m_pBuffer->GetAt(static_cast<uint32_t>(row), record)) return {};
    return ErrorCellText(record, row, column);
}

BOOL CErrorInfoListCtrl::OnChildNotify(const NMHDR& notice, LRESULT* result)
{
    // Only user-scroll notices are handled here; every other notice goes to the base list.
    if (notice.code != LVN_USERSCROLL) return kit::CListCtrl::OnChildNotify(notice, result);
    OnUserScroll(reinterpret_cast<const NMLVUSERSCROLL&>(notice));
    *result = 0;
    return TRUE;
}

// Keys other than cursor up and down leave auto-scroll as it is, even those that scroll.
void CErrorInfoListCtrl::OnUserScroll(const NMLVUSERSCROLL& scroll)
{
    const bool arrowKey = scroll.key == VK_UP || scroll.key == VK_DOWN;
    // A key trigger other than cursor up or down returns before the flag is touched; scroll-bar
    // and wheel triggers pass on.
    if (scroll.trigger == NMLVUSERSCROLL::kKey && !arrowKey) return;
    // Once the flag is off, later scrolls do not call the window again.
    if (!m_bAutoScroll) return;
    m_bAutoScroll = FALSE;
    if (m_pWindow) m_pWindow->SetAutoScroll(FALSE);
}
