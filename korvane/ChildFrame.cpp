#include "ChildFrame.h"

#include "FrameWindow.h"
#include "KorvaneApp.h"
#include "KorvaneDoc.h"
#include "LangManager.h"
#include "MainFrame.h"
#include "korvaneIds.h"
#include "name_share/Helpers.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr int kChannelIconSize = 16;
constexpr int kPaneSize = 200;

// A pane's content: the dialog filling the pane, scrolled only when the pane is smaller than the
// dialog's controls; the pane opens kPaneSize high.
class PaneScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return {kPaneSize, kPaneSize}; }
};

// The room the dialog's controls take, with the margin of the leftmost one on the right and at
// the bottom too; a control whose bottom edge follows the dialog's (followsBottom) takes its top.
QSize ControlsExtent(const QWidget& dialog, const QWidget* followsBottom)
{
    QRect extent;
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisibleTo(&dialog)) continue;
        const QRect rect = control->geometry();
        extent |= control == followsBottom ? QRect(rect.topLeft(), QSize(rect.width(), 1)) : rect;
    }
    return QSize(extent.right() + 1 + extent.left(), extent.bottom() + 1 + extent.left());
}

void AttachToPane(QDockWidget& pane, kit::CDialog& dialog, const QWidget* followsBottom = nullptr)
{
    QWidget* widget = dialog.GetWidget();
    widget->setMinimumSize(ControlsExtent(*widget, followsBottom));
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* scroller = new PaneScroller(&pane);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(widget);
    pane.setWidget(scroller);
}

// Keeps the view toolbar on the row of the channel toolbar while both fit in the frame's width,
// and on a row of its own below it otherwise, so that no command hides behind an overflow button.
class ToolBarRowKeeper : public QObject {
public:
    ToolBarRowKeeper(QMainWindow* frame, QToolBar* first, QToolBar* second)
        : QObject(frame), m_frame(frame), m_first(first), m_second(second)
    {
        for (QObject* watched : {static_cast<QObject*>(frame), static_cast<QObject*>(first), static_cast<QObject*>(second)})
            watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) PlaceSecond();
        return false;
    }

private:
    void PlaceSecond()
    {
        const int spacing = m_frame->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_frame);
        const bool fits = m_first->sizeHint().width() + spacing + m_second->sizeHint().width() <= m_frame->width();
        if (fits != m_frame->toolBarBreak(m_second)) return;
        if (fits) {
            m_frame->removeToolBarBreak(m_second);
        } else {
            m_frame->insertToolBarBreak(m_second);
        }
    }

    QMainWindow* m_frame;
    QToolBar* m_first;
    QToolBar* m_second;
};

// The first control of a dialog that Tab would reach; nullptr when it has none.
QWidget* FirstTabStop(const kit::CDialog& dialog)
{
    for (const kit::CDialog::Control& control : dialog.GetControls()) {
        QWidget* widget = control.widget;
        if (widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}

bool HasIconAndCaption(UINT id)
{
    switch (id) {
    case ID_CHANNEL_FILTER: case ID_CHANNEL_START: case ID_CHANNEL_STOP: case ID_CHANNEL_CLOSE:
    case ID_CHANNEL_GOTO: case ID_CHANNEL_SAVE: case ID_CHANNEL_HIDE_SENT: case ID_CHANNEL_SHOW_SENT:
    case ID_CHANNEL_CLEAR: case ID_TOOL_DBC: case ID_TOOL_RECORD: case ID_TOOL_STOP_RECORD:
    case ID_TOOL_OSTREL: case ID_TOOL_ERROR_INFO: case ID_TOOL_SEND_FILE:
        return true;
    default:
        return false;
    }
}

}  // namespace

CChildFrame::CChildFrame(CCANGlobal& global, CKorvaneDoc& document, CMainFrame& mainFrame)
    : m_dlgSendBase(global, this), m_dlgSendAdv(global, this), m_global(global), m_document(document),
      m_mainFrame(mainFrame)
{
}

CChildFrame::~CChildFrame()
{
    DestroyWindow();
}

QMdiSubWindow* CChildFrame::GetSubWindow() const
{
    return static_cast<QMdiSubWindow*>(GetWidget());
}

BOOL CChildFrame::Create(QMdiArea* area)
{
    auto* subWindow = new CloseAskingWidget<QMdiSubWindow>(*this);
    subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    CreateHandle(subWindow);
    m_inner = new QMainWindow;
    m_inner->setWindowFlags(Qt::Widget);
    m_inner->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    subWindow->setWidget(m_inner);
    area->addSubWindow(subWindow);
    m_activation = QObject::connect(area, &QMdiArea::subWindowActivated, subWindow, [this](QMdiSubWindow* active) {
        if (active == GetSubWindow()) OnActivated();
    });

    m_view = std::make_unique<CKorvaneView>(m_global, m_document, *this);
    m_view->Create(m_inner);
    m_inner->setCentralWidget(m_view->GetWidget());
    if (!CreateToolBars() || !CreatePanes()) return FALSE;
    if (!m_dlgSendBase.Create(CDlgSendBase::IDD, this) || !m_dlgSendAdv.Create(CDlgSendAdv::IDD, this)) return FALSE;
    AttachToPane(*m_panes[0], m_dlgSendBase);
    AttachToPane(*m_panes[1], m_dlgSendAdv, m_dlgSendAdv.GetDlgItem(IDC_SEND_LIST_TABLE));
    // Bound now rather than by a later timer: the channel may start, and enable the panes' send
    // buttons, before any timer of this window has fired.
    m_dlgSendBase.SetChannelWindow(m_view->GetSafeHwnd());
    m_dlgSendAdv.SetChannelWindow(m_view->GetSafeHwnd());
    return TRUE;
}

BOOL CChildFrame::CreateToolBars()
{
    const auto factory = [this](UINT id, QToolBar* bar) {
        korvane::ControlRequest request;
        if (id == ID_CHANNEL_DEVICE_MENU || id == ID_CHANNEL_TIME_MENU) {
            request.widget = korvane::CreateMenuDropDown(id, this, bar);
        } else if (HasIconAndCaption(id)) {
            request.style = korvane::ButtonStyle::IconAndCaption;
        }
        return request;
    };
    const korvane::CCommandBarState& state = m_mainFrame.GetCommandBars();
    if (!m_toolBar.Load(kToolBarId, this, m_inner, kChannelIconSize, state, factory)) return FALSE;
    m_toolBar.GetToolBar()->setMovable(true);
    if (!m_viewBar.Load(kViewBarId, this, m_inner, kChannelIconSize, state, factory)) return FALSE;
    new ToolBarRowKeeper(m_inner, m_toolBar.GetToolBar(), m_viewBar.GetToolBar());
    // The toolbars' own context menu stands for the frame's: panes and toolbars stay shown.
    m_inner->setContextMenuPolicy(Qt::NoContextMenu);
    for (QToolBar* bar : {m_toolBar.GetToolBar(), m_viewBar.GetToolBar()}) {
        QObject::connect(bar, &QWidget::customContextMenuRequested, bar,
                         [this, bar](const QPoint& pos) { ShowToolBarMenu(bar->mapToGlobal(pos)); });
    }
    return TRUE;
}

void CChildFrame::ShowToolBarMenu(const QPoint& globalPos)
{
    korvane::CreateToolBarMenu({m_toolBar.GetToolBar(), m_viewBar.GetToolBar()}, &m_mainFrame)->popup(globalPos);
}

void CChildFrame::ApplyCommandBars()
{
    m_toolBar.Rebuild();
    m_viewBar.Rebuild();
}

void CChildFrame::NextPane()
{
    QWidget* list = m_view->m_list.GetWidget();
    const QWidget* focus = QApplication::focusWidget();
    const bool inList = focus && (focus == list || list->isAncestorOf(focus));
    const kit::CDialog& pane = m_shownPane == 0 ? static_cast<const kit::CDialog&>(m_dlgSendBase) : m_dlgSendAdv;
    QWidget* control = inList ? FirstTabStop(pane) : nullptr;
    // The command is the keyboard's (F6): the focus moves as by a shortcut, so that the window
    // shows the focus mark where it lands.
    (control ? control : list)->setFocus(Qt::ShortcutFocusReason);
}

BOOL CChildFrame::CreatePanes()
{
    for (int i = 0; i < 2; ++i) {
        m_panes[i] = new QDockWidget(m_inner);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(kBasicPaneId + i));
        m_panes[i]->setFeatures(QDockWidget::DockWidgetMovable);
        m_inner->addDockWidget(Qt::BottomDockWidgetArea, m_panes[i]);
        // The panes share one tabbed place: the one whose tab is chosen is shown.
        QObject::connect(m_panes[i], &QDockWidget::visibilityChanged, m_panes[i], [this, i](bool visible) {
            if (visible) m_shownPane = i;
        });
    }
    m_inner->tabifyDockWidget(m_panes[0], m_panes[1]);
    m_inner->setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::South);
    TitlePanes();
    m_panes[0]->raise();
    return TRUE;
}

void CChildFrame::TitlePanes()
{
    m_panes[0]->setWindowTitle(name_share::LoadResText(kBasicPaneId));
    m_panes[1]->setWindowTitle(name_share::LoadResText(kAdvancedPaneId));
}

void CChildFrame::InitialUpdateFrame()
{
    QMdiSubWindow* subWindow = GetSubWindow();
    subWindow->setWindowTitle(QString::fromStdString(m_document.GetTitle()));
    subWindow->showMaximized();
    if (QMdiArea* area = subWindow->mdiArea()) area->setActiveSubWindow(subWindow);
}

void CChildFrame::OnActivated()
{
    GetSubWindow()->showMaximized();
    m_mainFrame.PassSendList(*this);
}

HWND CChildFrame::GetSendDialog(int index) const
{
    return index == 0 ? m_dlgSendBase.GetSafeHwnd() : m_dlgSendAdv.GetSafeHwnd();
}

void CChildFrame::BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_mainFrame.BroadcastToViews(message, wParam, lParam);
}

bool CChildFrame::TakesActions() const
{
    return !m_closing && !m_mainFrame.IsExiting();
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DBC_CLOSED: m_bToolOpen[TOOL_ANALYSER] = 0; break;
    case WM_OSTREL_CLOSED: m_bToolOpen[TOOL_OSTREL] = 0; break;
    case WM_ERRINFO_CLOSED: m_bToolOpen[TOOL_ERROR_DISPLAY] = 0; break;
    case WM_SENDFILE_CLOSED: m_bToolOpen[TOOL_FILE_SENDER] = 0; break;
    case WM_CLOSE:
        if (m_mainFrame.IsExiting()) return 0;  // the exit closes every channel window in turn
        break;
    default: break;
    }
    return kit::CWnd::WindowProc(message, wParam, lParam);
}

BOOL CChildFrame::OnCommand(UINT id)
{
    if (!TakesActions()) return TRUE;
    switch (id) {
    case ID_TOOL_DBC: OpenTool(TOOL_ANALYSER, nullptr); return TRUE;
    case ID_TOOL_OSTREL: OpenTool(TOOL_OSTREL, &m_view->m_bitRate); return TRUE;
    case ID_TOOL_ERROR_INFO: OpenTool(TOOL_ERROR_DISPLAY, m_view->m_channelIds); return TRUE;
    case ID_TOOL_SEND_FILE: OpenTool(TOOL_FILE_SENDER, m_view->m_channelIds); return TRUE;
    case ID_TOOL_RECORD: StartRecording(); return TRUE;
    case ID_TOOL_STOP_RECORD: StopRecording(); return TRUE;
    case ID_CHANNEL_DEVICE_PARAMETERS: ShowParameters(); return TRUE;
    case korvane::ID_NEXT_PANE: NextPane(); return TRUE;
    default: return m_view ? m_view->OnCommand(id) : FALSE;
    }
}

void CChildFrame::OnUpdateCommand(kit::CCmdUI* cmdUI)
{
    if (cmdUI->m_nID == ID_CHANNEL_TIME_MENU) {
        cmdUI->Enable(TRUE);
    } else if (m_view) {
        m_view->OnUpdateCommand(cmdUI);
    }
}

void CChildFrame::OpenTool(int kind, void* parameter)
{
    if (m_bToolOpen[kind] || !m_global.m_host.CanOpen()) return;
    // Set before the call, so that the receive thread passes frames from the tool's start and a
    // close message during the call is not undone; taken back when the host opened nothing.
    m_bToolOpen[kind] = 1;
    if (m_global.m_host.Open(GetSafeHwnd(), kind, parameter) != CI_OPEN_STARTED) m_bToolOpen[kind] = 0;
}

void CChildFrame::StartRecording()
{
    if (m_bToolOpen[TOOL_RECORDER]) {
        ShowAppMessage(this, name_share::LoadResString(IDS_RECORDING_RUNS));
        return;
    }
    const char result = m_global.m_host.Open(GetSafeHwnd(), TOOL_RECORDER, nullptr);
    if (result == CI_OPEN_STARTED) {
        m_bToolOpen[TOOL_RECORDER] = 1;
    } else if (result == CI_OPEN_FILE_IN_USE) {
        ShowAppMessage(this, name_share::LoadResString(IDS_FILE_IN_USE));
    }
}

void CChildFrame::StopRecording()
{
    m_global.m_host.Close(TOOL_RECORDER, GetSafeHwnd());
    m_bToolOpen[TOOL_RECORDER] = 0;
}

void CChildFrame::ShowParameters()
{
    ChannelDescriptor& channel = m_document.GetChannel();
    if (channel.device->PLUGIN_Reference) channel.device->PLUGIN_Reference(&channel.channel);
}

void CChildFrame::OnDestroy()
{
    // The area may activate the subwindow while it is being destroyed.
    QObject::disconnect(m_activation);
    kit::CWnd::OnDestroy();
}

void CChildFrame::OnClose()
{
    if (m_closing) return;
    m_closing = true;
    for (int kind = TOOL_ANALYSER; kind <= TOOL_FILE_SENDER; ++kind)
        if (m_bToolOpen[kind]) m_global.m_host.Close(kind, GetSafeHwnd());
    CMainFrame& mainFrame = m_mainFrame;
    m_document.OnCloseDocument();  // destroys this frame
    mainFrame.OnChannelClosed();
}

void CChildFrame::OnLanguageChanged()
{
    m_toolBar.Relabel();
    m_viewBar.Relabel();
    CLangManager manager;
    manager.Retranslate(m_global, m_dlgSendBase, CDlgSendBase::IDD);
    manager.Retranslate(m_global, m_dlgSendAdv, CDlgSendAdv::IDD);
    m_dlgSendBase.RelabelControls();
    m_dlgSendAdv.RelabelControls();
    TitlePanes();
}
