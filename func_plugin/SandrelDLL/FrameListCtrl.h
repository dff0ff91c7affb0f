// The analyser window's frame list: an owner-data report list whose cells are formatted from
// the ring it shows when they are painted. The selected row is drawn in the selection colours;
// in the classified view the data column draws the bytes that changed at the row's last update
// in red. Dragging the border between the frame list and the signal list moves it.
#pragma once

#include "FrameBuffer.h"
#include "HeaderCtrl.h"
#include "ListCells.h"
#include "kit/listctrl.h"

class CSandrelDlg;

namespace list_colours {

inline constexpr COLORREF kSelectedBack = 0xC56A31;
inline constexpr COLORREF kSelectedText = 0xFFFFFF;
inline constexpr COLORREF kBack = 0xFFFFFF;
inline constexpr COLORREF kText = 0x000000;
inline constexpr COLORREF kChanged = 0x0000FF;

}  // namespace list_colours

// Mouse messages' positions: signed 16-bit coordinates.
inline int PointX(LPARAM point) { return static_cast<short>(LOWORD(static_cast<uintptr_t>(point))); }
inline int PointY(LPARAM point) { return static_cast<short>(HIWORD(static_cast<uintptr_t>(point))); }

class CFrameListCtrl : public kit::CListCtrl {
public:
    // Takes over the list control id of window, its header, and answers its cells.
    BOOL Attach(UINT id, CSandrelDlg* window);
    // The cell texts of the window's language.
    void LoadTexts();

    // The text of a cell: blank past the ring's rows and past the column set's fields.
    std::string OnGetDispInfo(int row, int column) const;

    BOOL OnChildNotify(const NMHDR& notice, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CFrmHeaderCtrl m_header;
    // Set by the window: the ring shown, the column set, the view.
    TFrameBuffer<CFrameData>* m_pBuffer = nullptr;
    BYTE m_bJ1939 = 1;
    BYTE m_bClassified = 1;
    int m_nDataColumn = DataColumnOf(true);
    // The border between the lists is being dragged.
    BYTE m_bDragging = 0;

private:
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;
    void DrawDataBytes(NMLVCUSTOMDRAW& draw, const CFrameData& record) const;
    void OnItemChanged(const NMLISTVIEW& change);
    void OnUserScroll(const NMLVUSERSCROLL& scroll);
    void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CSandrelDlg* m_pWindow = nullptr;
    FrameListTexts m_texts;
};
