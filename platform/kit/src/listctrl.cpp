/*
 * Presents a Win32-style report list control on a Qt tree view, so code written against the
 * list-control calls can run unchanged. ReportView shows a ReportModel, forwards mouse events as
 * window messages to the handles of the list and its header, and reports custom draw, selection,
 * focus and user scrolling to the owner window as WM_NOTIFY notices. CListCtrl finds the
 * ReportView behind its widget and turns each call into model, header or selection-model
 * operations, answering FALSE, -1, 0 or empty when there is no view. SubclassDlgItem must attach a
 * handle before notices carry it and mouse messages are forwarded; CHeaderCtrl::SubclassHeaderOf
 * does the same for the header. CDC lets an owner's custom-draw handler paint through the cell's
 * QPainter.
 */
#include "kit/listctrl.h"

#include "kit/dialog.h"
#include "kit/report_delegate.h"
#include "report_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace kit {
namespace {

// Style bits read from the dialog item template: the first makes the view single-selection, the
// second hides the column header.
constexpr DWORD LVS_SINGLESEL = 4, LVS_NOCOLUMNHEADER = 0x4000;

QColor ToQColor(COLORREF colour)
{
    // A COLORREF keeps red in the low byte, green in the next and blue in the third, so 0x00FF8000
    // gives red 0x00, green 0x80, blue 0xFF.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

COLORREF ToColorRef(const QColor& colour)
{
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()), static_cast<BYTE>(colour.blue()));
}

QRect ToQRect(const RECT& rect)
{
    // A RECT's right and bottom edges are exclusive while QRect corner points are inclusive, so
    // one is taken off: RECT {0, 0, 10, 5} becomes a QRect from (0, 0) to (9, 4), 10 wide and 5
    // high.
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

RECT ToRect(const QRect& rect)
{
    // The reverse of ToQRect: the exclusive right edge is left plus width, so a QRect at x 0 with
    // width 10 gives right 10.
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The MK_ flags of a mouse event.
WPARAM MouseKeys(const QMouseEvent& event)
{
    // Only the left, right and middle buttons and Shift and Control are reported; other buttons
    // and Alt are dropped.
    WPARAM keys = 0;
    if (event.buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event.buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event.buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

LPARAM PointParam(const QPoint& point)
{
    // Each coordinate is cut to 16 bits, so a negative x such as -1 is stored as 0xFFFF in the low
    // word.
    return MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y()));
}

// The message of a left-button or move event (0 for other events), client or non-client.
UINT MouseMessage(const QEvent& event, bool nonClient)
{
    // Only a mouse event may be seen as one.
    const auto leftButton = [&] { return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton; };
    // A double click is reported as a second button-down; any button other than the left gives 0,
    // so it is not forwarded.
    switch (event.type()) {
    case QEvent::MouseMove: return nonClient ? WM_NCMOUSEMOVE : WM_MOUSEMOVE;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!leftButton()) return 0;
        return nonClient ? WM_NCLBUTTONDOWN : WM_LBUTTONDOWN;
    case QEvent::MouseButtonRelease:
        if (!leftButton()) return 0;
        return nonClient ? WM_NCLBUTTONUP : WM_LBUTTONUP;
    default: return 0;
    }
}

// The key that a user-scroll notice carries; 0 for keys that do not move.
UINT MovementKey(int key)
{
    // Only vertical movement keys are mapped; Left, Right and every other key give 0 and send no
    // scroll notice.
    switch (key) {
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    default: return 0;
    }
}

// Paints each cell after asking the owner through NM_CUSTOMDRAW.
class CustomDrawDelegate : public ReportDelegate {
public:
    // The view is kept both to send the notice to its owner and to draw with its style.
    explicit CustomDrawDelegate(ReportView* view) : ReportDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The colours the standard painting would use go to the owner as starting values, so any
        // change the owner makes can be noticed afterwards.
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        const COLORREF text = ToColorRef(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const COLORREF back = ToColorRef(option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
        // The owner's handler draws through this wrapper, which paints with the same painter as
        // the cell.
        CDC dc(*painter);
        NMLVCUSTOMDRAW draw;
        draw.hdr.code = NM_CUSTOMDRAW;
        draw.dc = &dc;
        draw.rc = ToRect(option.rect);
        draw.iItem = index.row();
        draw.iSubItem = index.column();
        draw.uItemState = selected ? CDIS_SELECTED : 0;
        draw.clrText = text;
        draw.clrTextBk = back;
        // Saving around the notice keeps whatever the handler does to the painter's pen, clip or
        // font from reaching the standard painting that may follow.
        painter->save();
        dc.SetTextColor(text);
        const LRESULT result = m_view->Notify(draw.hdr);
        painter->restore();
        // The owner has painted the cell itself.
        if (result & CDRF_SKIPDEFAULT) return;
        // Colours left as they were: the ordinary painting, selection highlight included, is used.
        if (draw.clrText == text && draw.clrTextBk == back) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Otherwise the cell is drawn with the owner's colours; the selected state is taken away
        // so the style paints no highlight over them, and the background is filled first and also
        // given as the item brush.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.state &= ~QStyle::State_Selected;
        painter->fillRect(cell.rect, ToQColor(draw.clrTextBk));
        cell.backgroundBrush = ToQColor(draw.clrTextBk);
        cell.palette.setColor(QPalette::Text, ToQColor(draw.clrText));
        m_view->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, m_view);
    }

private:
    ReportView* m_view;
};

}  // namespace

// Row height comes from the style for one line of text with the text emptied, so every row is as
// tall as a single line whatever its cells hold; the width is still the default hint.
QSize ReportDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem line = option;
    initStyleOption(&line, index);
    line.text.clear();
    line.features |= QStyleOptionViewItem::HasDisplay;
    const QStyle* style = line.widget ? line.widget->style() : QApplication::style();
    const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), line.widget).height();
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height);
}

ReportView::ReportView(const DLGITEMTEMPLATEINFO& item, HWND owner, QWidget* parent)
    : QTreeView(parent), m_model(new ReportModel(this)), m_owner(owner), m_id(item.id)
{
    setModel(m_model);
    setItemDelegate(new CustomDrawDelegate(this));
    // No root decoration and no expanding: the tree view behaves as a flat list.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setItemsExpandable(false);
    // Scrolling per item makes the vertical scroll bar count rows, so GetScrollPos for the
    // vertical bar gives a row number.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHeaderHidden(item.style & LVS_NOCOLUMNHEADER);
    // Without stretching the last column keeps the width it was given instead of filling the view.
    header()->setStretchLastSection(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode((item.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    // A column comes in no narrower than its title needs: widths chosen for the narrower fonts of
    // another desktop would cut the titles here.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        // A negative stored width leaves the column at the header's own size; otherwise the larger
        // of stored and title width wins, e.g. 60 asked and 85 needed for the title gives 85.
        for (int c = first; c <= last; ++c) {
            const int width = m_model->GetColumnWidth(c);
            if (width >= 0) header()->resizeSection(c, std::max(width, header()->sectionSizeHint(c)));
        }
    });
    // Selection and focus changes are passed on to the owner as LVN_ITEMCHANGED notices.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportView::OnSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ReportView::OnCurrentRowChanged);
    // actionTriggered fires for the user's own use of the scroll bar, not for setValue, so
    // scrolling done by code sends no notice.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction && !m_inWheel) NotifyUserScroll(NMLVUSERSCROLL::kScrollBar, 0);
    });
    // Mouse tracking lets move events arrive with no button held, so WM_MOUSEMOVE can be
    // forwarded; the view itself, its viewport, both scroll bars and the header viewport are all
    // watched.
    for (QWidget* part : {static_cast<QWidget*>(this), viewport(), static_cast<QWidget*>(verticalScrollBar()),
                          static_cast<QWidget*>(horizontalScrollBar()), header()->viewport()}) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
}

// A change to one row still goes through Qt, so only that row is painted again.
void ReportView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Rows of one height and no editors: cells of many rows changed need only the rows on screen
    // painted again. Qt's views walk every row of the range instead, a third of a second for an
    // owner-data list of a million rows.
    if (topLeft.row() == bottomRight.row()) QTreeView::dataChanged(topLeft, bottomRight, roles);
    else viewport()->update();
}

// The notice is stamped with the list handle and control id and sent synchronously, so the owner's
// return value comes back to the caller, as custom draw needs; before SubclassDlgItem the list
// handle is not yet set.
LRESULT ReportView::Notify(NMHDR& notice) const
{
    notice.hwndFrom = m_list;
    notice.idFrom = m_id;
    return ::SendMessage(m_owner, WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&notice));
}

// The height of the first row when there is one, otherwise the font height plus 4, e.g. 20 for a
// 16-pixel font; GetCountPerPage divides by it.
int ReportView::RowHeight() const
{
    if (m_model->GetItemCount() > 0) {
        const int height = rowHeight(m_model->index(0, 0));
        if (height > 0) return height;
    }
    return fontMetrics().height() + 4;
}

void ReportView::keyPressEvent(QKeyEvent* event)
{
    // The base class moves the current row first, so the owner sees the new position; a movement
    // key notifies even when nothing moved at an edge.
    QTreeView::keyPressEvent(event);
    if (const UINT key = MovementKey(event->key())) NotifyUserScroll(NMLVUSERSCROLL::kKey, key);
}

void ReportView::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the scroll bar, which must not tell it a second time.
    m_inWheel = true;
    QTreeView::wheelEvent(event);
    m_inWheel = false;
    // Only vertical wheel motion is reported; a purely horizontal wheel sends no notice.
    if (event->angleDelta().y() != 0) NotifyUserScroll(NMLVUSERSCROLL::kWheel, 0);
}

bool ReportView::eventFilter(QObject* watched, QEvent* event)
{
    // The list and header viewports count as client areas; the view's frame and its scroll bars
    // are non-client.
    const bool headerPart = watched == header()->viewport();
    const bool client = watched == viewport() || headerPart;
    const UINT message = MouseMessage(*event, !client);
    const HWND target = headerPart ? m_header : m_list;
    // Events that map to no message, and any event before the matching handle is attached, go on
    // to Qt without being forwarded.
    if (message == 0 || !target) return QTreeView::eventFilter(watched, event);
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    // Client messages carry key flags and viewport coordinates; non-client ones carry a hit-test
    // code and screen coordinates.
    if (client) {
        ::SendMessage(target, message, MouseKeys(mouse), PointParam(mouse.position().toPoint()));
    } else {
        // A press on the view's own frame is reported as a border hit.
        const WPARAM hit = watched == verticalScrollBar() ? HTVSCROLL : watched == horizontalScrollBar() ? HTHSCROLL : HTBORDER;
        ::SendMessage(target, message, hit, PointParam(mouse.globalPosition().toPoint()));
    }
    // Forwarding never consumes the event; Qt still handles it.
    return QTreeView::eventFilter(watched, event);
}

void ReportView::NotifyUserScroll(NMLVUSERSCROLL::Trigger trigger, UINT key)
{
    NMLVUSERSCROLL notice;
    notice.hdr.code = LVN_USERSCROLL;
    notice.trigger = trigger;
    notice.key = key;
    Notify(notice.hdr);
}

void ReportView::NotifyItemChanged(int row, UINT oldState, UINT newState)
{
    NMLISTVIEW notice;
    notice.hdr.code = LVN_ITEMCHANGED;
    notice.iItem = row;
    notice.uOldState = oldState;
    notice.uNewState = newState;
    // LVIF_STATE tells the owner that only the state fields are meaningful.
    notice.uChanged = LVIF_STATE;
    Notify(notice.hdr);
}

// The row's state as it is now, after the change being reported.
UINT ReportView::StateOf(int row) const
{
    UINT state = 0;
    if (selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
    if (currentIndex().isValid() && currentIndex().row() == row) state |= LVIS_FOCUSED;
    return state;
}

void ReportView::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Deselected rows are reported before newly selected ones.
    for (const QItemSelection* change : {&deselected, &selected}) {
        // The set turns ranges into each row number once, in ascending order.
        std::set<int> rows;
        for (const QItemSelectionRange& range : *change) {
            for (int row = range.top(); row <= range.bottom(); ++row) rows.insert(row);
        }
        for (const int row : rows) {
            const UINT now = StateOf(row);
            // Each listed row changed its selected bit, so the old state is the current one with
            // that bit flipped: a row now selected and focused was focused only.
            NotifyItemChanged(row, now ^ LVIS_SELECTED, now);
        }
    }
}

void ReportView::OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Called after the current row moved, so the previous row's old state had the focus bit and
    // the new current row's old state lacked it.
    if (previous.isValid()) NotifyItemChanged(previous.row(), StateOf(previous.row()) | LVIS_FOCUSED, StateOf(previous.row()));
    if (current.isValid()) NotifyItemChanged(current.row(), StateOf(current.row()) & ~LVIS_FOCUSED, StateOf(current.row()));
}

void CDC::FillSolidRect(const RECT& rect, COLORREF colour)
{
    m_painter.fillRect(ToQRect(rect), ToQColor(colour));
}

void CDC::DrawText(const std::string& text, const RECT& rect, UINT format)
{
    // DT_CENTER wins over DT_RIGHT and no horizontal flag means left; vertically only DT_VCENTER
    // is read, anything else draws at the top.
    Qt::Alignment alignment = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    alignment |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    int flags = static_cast<int>(alignment);
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    // The painter is saved so the pen and clip set here do not outlast the call; the clip keeps
    // the text inside the rectangle.
    m_painter.save();
    m_painter.setPen(ToQColor(m_textColour));
    m_painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    m_painter.drawText(ToQRect(rect), flags, QString::fromStdString(text));
    m_painter.restore();
}

int CDC::GetTextWidth(const std::string& text) const
{
    // Measured in the painter's current font, which is the one DrawText would use.
    return m_painter.fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

// Fails when the dialog is missing, the item is not a report view, or this control already has a
// handle; the view is then told the handle so notices and forwarded messages carry it.
BOOL CListCtrl::SubclassDlgItem(UINT id, CDialog* dialog)
{
    auto* view = dialog ? dynamic_cast<ReportView*>(dialog->GetDlgItem(static_cast<int>(id))) : nullptr;
    if (!view || GetSafeHwnd()) return FALSE;
    CreateHandle(view);
    view->SetListHandle(GetSafeHwnd());
    return TRUE;
}

// Null when there is no widget or it is not a report view; every CListCtrl call checks for that.
ReportView* CListCtrl::View() const
{
    return dynamic_cast<ReportView*>(GetWidget());
}

ReportModel* CListCtrl::Model() const
{
    ReportView* view = View();
    return view ? view->Model() : nullptr;
}

int CListCtrl::InsertColumn(int column, const std::string& title, int format, int width)
{
    ReportModel* model = Model();
    return model ? model->InsertColumn(column, title, width, format) : -1;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    ReportModel* model = Model();
    return model && model->DeleteColumn(column) ? TRUE : FALSE;
}

int CListCtrl::GetColumnCount() const
{
    ReportModel* model = Model();
    return model ? model->columnCount() : 0;
}

// The header is set to exactly the width given, without the title minimum that inserted columns
// get.
BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    ReportModel* model = Model();
    if (!model || !model->SetColumnWidth(column, width)) return FALSE;
    View()->header()->resizeSection(column, width);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    ReportView* view = View();
    // Read from the header, so it reflects the user dragging a column edge; 0 for a column out of
    // range.
    return view && column >= 0 && column < GetColumnCount() ? view->header()->sectionSize(column) : 0;
}

BOOL CListCtrl::SetColumnTitle(int column, const std::string& title)
{
    ReportModel* model = Model();
    return model && model->SetColumnCaption(column, title) ? TRUE : FALSE;
}

std::string CListCtrl::GetColumnTitle(int column) const
{
    ReportModel* model = Model();
    return model ? model->GetColumnCaption(column) : std::string();
}

int CListCtrl::GetColumnFormat(int column) const
{
    ReportModel* model = Model();
    return model ? model->GetColumnFormat(column) : LVCFMT_LEFT;
}

int CListCtrl::InsertItem(int row, const std::string& text)
{
    ReportModel* model = Model();
    return model ? model->InsertItem(row, text) : -1;
}

BOOL CListCtrl::DeleteItem(int row)
{
    ReportModel* model = Model();
    if (!model) return FALSE;
    // A single-selection view would select a neighbour of its removed current row; a list
    // control leaves the other rows unselected.
    QItemSelectionModel* selection = View()->selectionModel();
    // The current index is cleared with NoUpdate, so the selection itself is not touched.
    if (selection->currentIndex().row() == row) selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return model->DeleteItem(row) ? TRUE : FALSE;
}

BOOL CListCtrl::DeleteAllItems()
{
    ReportModel* model = Model();
    return model && model->DeleteAllItems() ? TRUE : FALSE;
}

BOOL CListCtrl::SetItemText(int row, int column, const std::string& text)
{
    ReportModel* model = Model();
    return model && model->SetItemText(row, column, text) ? TRUE : FALSE;
}

BOOL CListCtrl::SetItemData(int row, uintptr_t data)
{
    ReportModel* model = Model();
    return model && model->SetItemData(row, data) ? TRUE : FALSE;
}

uintptr_t CListCtrl::GetItemData(int row) const
{
    ReportModel* model = Model();
    return model ? model->GetItemData(row) : 0;
}

void CListCtrl::SetOwnerData(DisplayFunction display)
{
    if (ReportModel* model = Model()) model->SetOwnerData(std::move(display));
}

void CListCtrl::SetItemCountEx(int count, DWORD flags)
{
    ReportModel* model = Model();
    if (!model) return;
    // When LVSICF_NOSCROLL shrinks the list, current and selected rows past the new end are
    // dropped before the model shrinks, while their indexes are still valid; e.g. 100 rows cut to
    // 40 deselects rows 40 to 99 and clears a current row of 70.
    const bool keepView = flags & LVSICF_NOSCROLL;
    if (keepView && count < model->GetItemCount()) ForgetRowsFrom(std::max(count, 0));
    model->SetItemCount(count, keepView);
}

void CListCtrl::ForgetRowsFrom(int first)
{
    ReportView* view = View();
    QItemSelectionModel* selection = view->selectionModel();
    // Expects first to be below the item count, as SetItemCountEx ensures.
    if (selection->currentIndex().row() >= first) selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    const int last = view->Model()->GetItemCount() - 1;
    selection->select(QItemSelection(view->Model()->index(first, 0), view->Model()->index(last, 0)),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

int CListCtrl::GetItemCount() const
{
    ReportModel* model = Model();
    return model ? model->GetItemCount() : 0;
}

std::string CListCtrl::GetItemText(int row, int column) const
{
    ReportModel* model = Model();
    return model ? model->GetItemText(row, column) : std::string();
}

BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask)
{
    ReportView* view = View();
    if (!view || row < 0 || row >= GetItemCount()) return FALSE;
    const QModelIndex index = view->Model()->index(row, 0);
    // Only bits named in mask change; focus is moved through the current index alone, leaving the
    // selection as it is.
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED) {
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else if (view->currentIndex().row() == row) {
            view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
    if (mask & LVIS_SELECTED) {
        const auto command = (state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        // In single selection, selecting a row clears whatever else was selected; deselecting
        // works in any mode.
        if ((state & LVIS_SELECTED) && view->selectionMode() == QAbstractItemView::SingleSelection) {
            view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            view->selectionModel()->select(index, command | QItemSelectionModel::Rows);
        }
    }
    return TRUE;
}

// The same test as StateOf, limited to the bits in mask; 0 for a row out of range.
UINT CListCtrl::GetItemState(int row, UINT mask) const
{
    ReportView* view = View();
    if (!view || row < 0 || row >= GetItemCount()) return 0;
    UINT state = 0;
    if (view->selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
    if (view->currentIndex().isValid() && view->currentIndex().row() == row) state |= LVIS_FOCUSED;
    return state & mask;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    const int count = GetItemCount();
    // Searches forward from the row after start, so start -1 begins at row 0; e.g. start 3 with
    // LVNI_SELECTED and rows 5 and 7 selected gives 5. Flags naming neither bit match the first
    // row searched.
    for (int row = std::max(start + 1, 0); row < count; ++row) {
        const UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
        if ((GetItemState(row, wanted) & wanted) == wanted) return row;
    }
    return -1;
}

BOOL CListCtrl::EnsureVisible(int row, BOOL partialOK)
{
    ReportView* view = View();
    if (!view || row < 0 || row >= GetItemCount()) return FALSE;
    const QModelIndex index = view->Model()->index(row, 0);
    // With partialOK any overlap with the viewport counts as visible and nothing scrolls;
    // otherwise Qt scrolls the least needed to show the row.
    if (partialOK && view->viewport()->rect().intersects(view->visualRect(index))) return TRUE;
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
    return TRUE;
}

// Fails for a view without a model or a row out of range; otherwise scrolls so the row sits at the
// bottom edge.
BOOL ShowRowAtBottom(QAbstractItemView& view, int row)
{
    if (!view.model() || row < 0 || row >= view.model()->rowCount()) return FALSE;
    view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtBottom);
    return TRUE;
}

BOOL CListCtrl::ShowAtBottom(int row)
{
    ReportView* view = View();
    return view ? ShowRowAtBottom(*view, row) : FALSE;
}

int CListCtrl::GetTopIndex() const
{
    ReportView* view = View();
    if (!view) return 0;
    // The row under the viewport's top-left corner, 0 when none is there, e.g. for an empty list.
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

int CListCtrl::GetCountPerPage() const
{
    ReportView* view = View();
    // Whole rows only, rounded down: a 205-pixel viewport with 20-pixel rows gives 10.
    return view ? view->viewport()->height() / view->RowHeight() : 0;
}

int CListCtrl::GetScrollPos(int bar) const
{
    ReportView* view = View();
    if (!view) return 0;
    // Any bar other than SB_VERT is read as the horizontal one.
    return bar == SB_VERT ? view->verticalScrollBar()->value() : view->horizontalScrollBar()->value();
}

void CListCtrl::SetScrollPos(int bar, int position)
{
    ReportView* view = View();
    if (!view) return;
    (bar == SB_VERT ? view->verticalScrollBar() : view->horizontalScrollBar())->setValue(position);
}

BOOL CListCtrl::GetSubItemRect(int row, int column, RECT* rect) const
{
    ReportView* view = View();
    if (!view || row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return FALSE;
    // The view gives viewport coordinates; shifting by the viewport's position makes the rectangle
    // relative to the view, header and frame included.
    const QRect cell = view->visualRect(view->Model()->index(row, column));
    if (!cell.isValid()) return FALSE;
    *rect = ToRect(cell.translated(view->viewport()->pos()));
    return TRUE;
}

void CListCtrl::RedrawItems(int, int)
{
    // The row range is not used; the whole viewport is painted again.
    if (ReportView* view = View()) view->viewport()->update();
}

QWidget* CListCtrl::GetHeaderWidget() const
{
    ReportView* view = View();
    return view ? view->header() : nullptr;
}

BOOL CHeaderCtrl::SubclassHeaderOf(CListCtrl& list)
{
    auto* view = dynamic_cast<ReportView*>(list.GetWidget());
    // Fails when the list has no report view, the header already has a handle, or this control
    // already has one.
    if (!view || view->HeaderHandle() || GetSafeHwnd()) return FALSE;
    CreateHandle(view->header(), false);
    view->SetHeaderHandle(GetSafeHwnd());
    return TRUE;
}

int CHeaderCtrl::GetItemCount() const
{
    auto* header = qobject_cast<QHeaderView*>(GetWidget());
    return header ? header->count() : 0;
}

}  // namespace kit
