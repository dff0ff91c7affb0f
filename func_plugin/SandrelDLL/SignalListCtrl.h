// The analyser window's signal list: the decoded signals of the selected frame, the name, value
// and raw value of a signal that covers a changed byte in red. A press on its border starts the
// drag of the border between the frame list and the signal list; its header takes part in it.
#pragma once

#include "HeaderCtrl.h"
#include "ODManager.h"
#include "kit/listctrl.h"

#include <QPoint>

#include <vector>

class CSandrelDlg;

// Paints as the frame list's header; a drag of the border goes on over it.
class CSglHeaderCtrl : public CFrmHeaderCtrl {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CSandrelDlg* m_pWindow = nullptr;
    BYTE m_bDragging = 0;
};

class CSignalListCtrl : public kit::CListCtrl {
public:
    // Rows the list shows when there are fewer signals; more signals get a row each.
    static constexpr int kRows = 100;

    // Takes over the list control id of window, its header, and answers its cells.
    BOOL Attach(UINT id, CSandrelDlg* window);

    // Shows values, with one mark per value: the signal covers a byte that changed.
    void SetValues(std::vector<CSignalValue> values, std::vector<bool> changed);

    // The text of a cell: blank past the decoded signals.
    std::string OnGetDispInfo(int row, int column) const;

    // The drag flags of both lists and of this list's header.
    void SetDragging(BYTE dragging);
    // While the border is dragged: brings it toward the pointer at global.
    void DragDown(const QPoint& global);

    BOOL OnChildNotify(const NMHDR& notice, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BYTE m_bDragging = 0;
    CSglHeaderCtrl m_header;
    std::vector<bool> m_changed;
    std::vector<CSignalValue> m_values;

private:
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;
    void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ShowSizingCursor(bool show);

    CSandrelDlg* m_pWindow = nullptr;
};
