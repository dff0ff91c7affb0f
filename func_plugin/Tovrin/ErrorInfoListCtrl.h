// The error display's list: an owner-data report list whose item count is the window's maximum
// rows; the cells of the rows the ring holds are formatted from a copy of the record when they
// are painted, the others are blank. The user's scrolling (scroll bar, wheel, cursor up or
// down) switches the window's auto-scroll off. Its header is the tools' white header.
#pragma once

#include "CycleBuffer.h"
#include "ErrorInfo.h"
#include "HeaderCtrl.h"
#include "kit/listctrl.h"

#include <string>

class CErrorInfoDlg;

enum ErrorColumn { kIndexColumn, kTimeColumn, kCodeColumn, kTypeColumn, kDirectionColumn, kSegmentColumn,
                   kRecColumn, kTecColumn, kArbitrationColumn, kErrorColumnCount };

// The text of column for the record shown at row (its index in the ring, 0 the oldest).
std::string ErrorCellText(CErrorInfo& record, int row, int column);

class CErrorInfoListCtrl : public kit::CListCtrl {
public:
    // Takes over the list control id of window and answers its cells from buffer.
    BOOL Attach(UINT id, CErrorInfoDlg* window, const TCycleBuffer<CErrorInfo>* buffer);

    // Blank at or past the ring's count.
    std::string OnGetDispInfo(int row, int column) const;

    BOOL OnChildNotify(const NMHDR& notice, LRESULT* result) override;

    BOOL m_bAutoScroll = TRUE;
    CFrmHeaderCtrl m_header;

private:
    void OnUserScroll(const NMLVUSERSCROLL& scroll);

    CErrorInfoDlg* m_pWindow = nullptr;
    const TCycleBuffer<CErrorInfo>* m_pBuffer = nullptr;
};
