// The report-view control that the dialog builder makes for SysListView32 (internal to the kit).
#pragma once

#include "kit/listctrl.h"
#include "kit/report_model.h"
#include "kit/resources.h"

#include <QTreeView>

#include <set>

namespace kit {

class ReportView : public QTreeView {
public:
    ReportView(const DLGITEMTEMPLATEINFO& item, HWND owner, QWidget* parent);

    ReportModel* Model() const { return m_model; }
    // The CListCtrl attached to the view, and the CHeaderCtrl attached to its header.
    void SetListHandle(HWND list) { m_list = list; }
    void SetHeaderHandle(HWND header) { m_header = header; }
    HWND HeaderHandle() const { return m_header; }

    // Sends the notice to the owner as WM_NOTIFY with the view's handle and id filled in.
    LRESULT Notify(NMHDR& notice) const;

    int RowHeight() const;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NotifyUserScroll(NMLVUSERSCROLL::Trigger trigger, UINT key);
    void NotifyItemChanged(int row, UINT oldState, UINT newState);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    UINT StateOf(int row) const;

    ReportModel* m_model;
    HWND m_owner;
    WORD m_id;
    HWND m_list = nullptr;
    HWND m_header = nullptr;
    bool m_inWheel = false;
};

}  // namespace kit
