/*
 * Builds and runs the program's main window: a QMainWindow with a status bar of panes, a toolbar
 * loaded from the saved command-bar profile, tabbed channel windows in a QMdiArea, and key
 * shortcuts taken from that profile. Display, device, language and counter commands are handled
 * here, and commands the catalog places on a channel go to the active tab's child frame, as do
 * their enable and check states. One timer refreshes the status panes from the active channel; the
 * other waits until the window is active and reopens a device of the type last opened. The device
 * and language drop-downs rebuild their entries on each opening, and an exit closes every channel
 * window, waiting while one is still closing.
 */
#include "MainFrame.h"

#include "ChannelMessages.h"
#include "ChildFrame.h"
#include "DlgCustomize.h"
#include "DlgPrepareChannel.h"
#include "DlgSetBuffer.h"
#include "FrameWindow.h"
#include "KorvaneApp.h"
#include "KorvaneDoc.h"
#include "korvaneIds.h"
#include "name_share/Helpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMainIconSize = 24;
constexpr QSize kDefaultSize(1280, 800);
// Room a window manager's frame takes around the window, at most.
constexpr QSize kFrameAllowance(16, 64);
constexpr int kFormatComboWidth = 200;
constexpr unsigned kFrameTitle = 128;
constexpr unsigned kDeviceMenuCaption = 61553;
constexpr unsigned kPausedText = 61526;
constexpr unsigned kNoScrollText = 61527;
// The plug-in's prepare export writes a text into it that nobody reads.
constexpr std::size_t kPrepareTextSize = 200;

// Status-bar panes: string id (0 for the stretching separator) and width (0: from the text).
struct PaneSpec {
    unsigned id;
    int width;
};
// Panes 3, 5 and 7 carry values written by UpdateStatusBar, pane 0 the pause and scroll state, and
// panes 2, 4, 6 and 8 labels relabelled by LabelStatusBar; each pane with a non-zero id starts
// with that string, and the one whose id equals ID_CLEAR_COUNTERS is built as a button.
constexpr PaneSpec kPanes[CMainFrame::kStatusPaneCount] = {
    {61517, 250}, {0, 0}, {61518, 0}, {61519, 100}, {61523, 0}, {61524, 100}, {61520, 0}, {61521, 100}, {61522, 0},
};
// The entries of the radix (32776) and identifier-layout (32773) combos.
constexpr std::initializer_list<unsigned> kRadixTexts = {61446, 61447, 61448};
constexpr std::initializer_list<unsigned> kLayoutTexts = {61449, 61450};
constexpr int kPauseScrollPane = 0;
constexpr int kStretchPane = 1;
constexpr int kSendTimePane = 3;
constexpr int kSentPane = 5;
constexpr int kReceivedPane = 7;
constexpr int kLabelPanes[] = {2, 4, 6, 8};


// Status tips of toolbar buttons and menu items go to the stretching pane: the status bar's own
// message would cover every pane while the pointer is on a button.
class StatusTipPane : public QObject {
public:
    // The filter is parented to the pane, so it is deleted with it, and it sees every event the
    // main window receives.
    StatusTipPane(QMainWindow* window, QLabel* pane) : QObject(pane), m_pane(pane) { window->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true swallows the tip, so the status bar never shows it as its own message; an
        // empty tip clears the pane.
        if (event->type() != QEvent::StatusTip) return false;
        m_pane->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }

private:
    QLabel* m_pane;
};

bool IsDeviceButton(const QAction* action)
{
    const UINT id = action->data().toUInt();
    // An action counts as a device button when its data id lies among the kMaxDevices ids from
    // ID_DEVICE_FIRST; ExpandDeviceList finds the previous expansion's buttons this way.
    return id >= ID_DEVICE_FIRST && id < ID_DEVICE_FIRST + CXTPControlDevList::kMaxDevices;
}

QAction* FindPlaceholder(QMenu* popup, UINT id)
{
    for (QAction* action : popup->actions())
        if (action->data().toUInt() == id) return action;
    return nullptr;
}

void InsertAfter(QMenu* popup, QAction* placeholder, const QList<QAction*>& buttons)
{
    const QList<QAction*> all = popup->actions();
    const qsizetype next = all.indexOf(placeholder) + 1;
    // Inserts before the action after the placeholder, or appends with nullptr when the
    // placeholder is last, so the buttons sit right after it.
    popup->insertActions(next < all.size() ? all[next] : nullptr, buttons);
}

// Marks the buttons of a language-list expansion, the disabled ones beyond the 50th included.
constexpr const char* kLanguageButtonProperty = "korvaneLanguageButton";

QAction* MakeLanguageButton(QMenu* popup, const std::string& displayName, int index, kit::CWnd* owner)
{
    auto* button = new QAction(korvane::PlainCaption(displayName), popup);
    button->setProperty(kLanguageButtonProperty, true);
    button->setCheckable(true);
    const UINT id = ID_LANGUAGE_FIRST + static_cast<UINT>(index);
    // Index i maps to ID_LANGUAGE_FIRST + i; once that passes ID_LANGUAGE_LAST the language is
    // still listed, but disabled, with no id or handler.
    if (id > ID_LANGUAGE_LAST) {
        button->setEnabled(false);
        return button;
    }
    button->setData(id);
    // Enable and check state are read from the owner when the menu opens, as the buttons are
    // rebuilt on each opening.
    const kit::CCmdUI state = owner->QueryCommandState(id);
    button->setEnabled(state.m_bEnabled != FALSE);
    button->setChecked(state.m_nCheck != 0);
    // The click is posted as a WM_COMMAND rather than run inside the triggered signal, and reaches
    // the owner's OnCommand.
    QObject::connect(button, &QAction::triggered, popup,
                     [owner, id] { owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED)); });
    return button;
}

}  // namespace

void CXTPControlLangList::ExpandLanguages(QMenu* popup, CCANGlobal& global, kit::CWnd* owner)
{
    QAction* placeholder = FindPlaceholder(popup, ID_LANGUAGE_LIST);
    if (!placeholder) return;
    // The previous expansion's buttons are deleted first so repeated openings never stack
    // duplicates; the placeholder stays, hidden, as the anchor for the next expansion.
    for (QAction* action : popup->actions())
        if (action->property(kLanguageButtonProperty).toBool()) delete action;
    placeholder->setVisible(false);
    QList<QAction*> buttons;
    for (std::size_t i = 0; i < global.m_languages.size(); ++i)
        buttons.push_back(MakeLanguageButton(popup, global.m_languages[i].displayName, static_cast<int>(i), owner));
    InsertAfter(popup, placeholder, buttons);
}

void CXTPControlDevList::ExpandDeviceList(QMenu* popup, CCANGlobal& global, kit::CWnd* owner)
{
    QAction* placeholder = FindPlaceholder(popup, ID_DEVICE_LIST);
    if (!placeholder) return;
    for (QAction* action : popup->actions())
        if (IsDeviceButton(action)) delete action;
    placeholder->setVisible(false);
    // At most kMaxDevices buttons, so every id stays in the range IsDeviceButton recognises.
    const int count = std::min(global.GetDeviceCount(), kMaxDevices);
    QList<QAction*> buttons;
    for (int i = 0; i < count; ++i) {
        auto* button = new QAction(QString::fromStdString(global.GetDevice(i)->name), popup);
        const UINT id = ID_DEVICE_FIRST + static_cast<UINT>(i);
        button->setData(id);
        QObject::connect(button, &QAction::triggered, popup,
                         [owner, id] { owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED)); });
        buttons.push_back(button);
    }
    InsertAfter(popup, placeholder, buttons);
}

CMainFrame::CMainFrame(CKorvaneApp& app, CCANGlobal& global) : m_app(app), m_global(global) {}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
}

QMainWindow* CMainFrame::GetMainWindow() const
{
    return static_cast<QMainWindow*>(GetWidget());
}

BOOL CMainFrame::LoadFrame()
{
    auto* window = new CloseAskingWidget<QMainWindow>(*this);
    window->setObjectName(QStringLiteral("MainFrame"));
    CreateHandle(window);
    // On a screen with no room for the window and its frame it opens maximised, and its restored
    // size leaves room for the frame, so that the status bar stays on the screen either way.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: an available size of 1366 by 768, less 16 by 64, gives 1350 by 704; bounded, 1280
    // by 800 becomes 1280 by 704, which differs from the default, so the window opens maximised
    // with that as its restored size. With no primary screen the default stands.
    const QSize size = screen ? kDefaultSize.boundedTo(screen->availableSize() - kFrameAllowance) : kDefaultSize;
    window->resize(size);
    if (size != kDefaultSize) window->setWindowState(Qt::WindowMaximized);
    CreateStatusBar();
    // The profile is loaded before the toolbar and the shortcuts, both of which read
    // m_commandBars.
    m_commandBars.Load(AppProfilePath());
    if (!CreateToolBar()) return FALSE;
    CreateTabs();
    InstallShortcuts();
    UpdateTitle();
    // Both timers start once the window exists; the reopen timer's work runs once, as OnTimer
    // kills it on its first firing while the window is active.
    SetTimer(kReopenTimer, kReopenPeriodMs);
    SetTimer(kStatusTimer, kStatusPeriodMs);
    return TRUE;
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = GetMainWindow()->statusBar();
    for (int i = 0; i < kStatusPaneCount; ++i) {
        const PaneSpec& spec = kPanes[i];
        QWidget* pane = nullptr;
        // A flat button that posts its command, so a click resets the active channel's counters
        // through OnCommand.
        if (spec.id == ID_CLEAR_COUNTERS) {
            auto* button = new QPushButton(bar);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(128, 0, 0); padding: 0 8px; }"));
            QObject::connect(button, &QPushButton::clicked, button, [this] {
                PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_CLEAR_COUNTERS), BN_CLICKED));
            });
            pane = button;
        } else {
            auto* label = new QLabel(bar);
            if (spec.width > 0) label->setFixedWidth(spec.width);
            pane = label;
        }
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        // Stretch factor 1 only for the pane with id 0, which takes the bar's spare width; the
        // others keep a fixed or text width.
        bar->addWidget(pane, spec.id == 0 ? 1 : 0);
        m_panes[i] = pane;
    }
    // A second pass once every pane exists; the stretching pane has no string and starts empty.
    for (int i = 0; i < kStatusPaneCount; ++i)
        if (kPanes[i].id != 0) SetPaneText(i, name_share::LoadResString(kPanes[i].id));
    auto* tips = static_cast<QLabel*>(m_panes[kStretchPane].data());
    tips->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long tip never widens the bar
    new StatusTipPane(GetMainWindow(), tips);
}

void CMainFrame::SetPaneText(int index, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    // A pane that is neither a label nor a button is left unchanged, and GetPaneText gives it an
    // empty text.
    if (auto* label = qobject_cast<QLabel*>(m_panes[index].data())) label->setText(value);
    else if (auto* button = qobject_cast<QPushButton*>(m_panes[index].data())) button->setText(value);
}

std::string CMainFrame::GetPaneText(int index) const
{
    if (auto* label = qobject_cast<QLabel*>(m_panes[index].data())) return label->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(m_panes[index].data())) return button->text().toStdString();
    return {};
}

QComboBox* CMainFrame::CreateCombo(UINT id, std::initializer_list<unsigned> texts, int selection, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Editable with NoInsert: text typed into the combo never becomes a new entry.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (unsigned text : texts) combo->addItem(name_share::LoadResText(text));
    // A selection outside the entries shows no current entry.
    combo->setCurrentIndex(selection >= 0 && selection < combo->count() ? selection : -1);
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, id](int index) { OnComboPicked(id, index); });
    return combo;
}

QComboBox* CMainFrame::CreateFormatCombo(QWidget* parent)
{
    QComboBox* combo = CreateCombo(ID_SHOW_ID_FORMAT, kLayoutTexts, m_global.ShowIDFmt.load(), parent);
    // At least 200 pixels, wider where its longest entry needs it.
    combo->setMinimumWidth(kFormatComboWidth);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

BOOL CMainFrame::CreateToolBar()
{
    // The toolbar loader asks this factory for each command id: drop-downs, labels and combos come
    // back as widgets, four buttons get icon-and-caption style, and every other id gets the
    // default request.
    const auto factory = [this](UINT id, QToolBar* bar) {
        korvane::ControlRequest request;
        switch (id) {
        case ID_DEVICE_MENU:
        case ID_LANGUAGE_MENU: {
            QToolButton* dropDown = korvane::CreateMenuDropDown(id, this, bar);
            if (!dropDown) break;
            QMenu* popup = dropDown->menu();
            if (id == ID_DEVICE_MENU) {
                // Entries are rebuilt on each aboutToShow, so devices and languages added since
                // the last opening appear.
                QObject::connect(popup, &QMenu::aboutToShow, popup,
                                 [this, popup] { CXTPControlDevList::ExpandDeviceList(popup, m_global, this); });
            } else {
                QObject::connect(popup, &QMenu::aboutToShow, popup,
                                 [this, popup] { CXTPControlLangList::ExpandLanguages(popup, m_global, this); });
            }
            request.widget = dropDown;
            break;
        }
        case ID_SHOW_ID_FORMAT_LABEL:
        case ID_SHOW_ID_TYPE_LABEL:
            request.widget = new QLabel(QString::fromStdString(korvane::CommandCaption(id)), bar);
            break;
        case ID_SHOW_ID_TYPE:
            request.widget = CreateCombo(id, kRadixTexts, m_global.ShowIDType, bar);
            break;
        case ID_SHOW_ID_FORMAT:
            request.widget = CreateFormatCombo(bar);
            break;
        case ID_DISPLAY_CONTINUE:
        case ID_DISPLAY_SCROLL:
        case ID_DISPLAY_COUNT:
        case ID_SOFTWARE_UPDATE:
            request.style = korvane::ButtonStyle::IconAndCaption;
            break;
        default:
            break;
        }
        return request;
    };
    QMainWindow* window = GetMainWindow();
    // A toolbar that fails to load fails LoadFrame as a whole.
    if (!m_toolBar.Load(korvane::kMainToolBar, this, window, kMainIconSize, m_commandBars, factory)) return FALSE;
    QToolBar* bar = m_toolBar.GetToolBar();
    bar->setObjectName(QString::fromStdString(korvane::CCommandCatalog::ToolBarTitle(korvane::kMainToolBar)));
    window->addToolBar(m_commandBars.mainToolBarArea, bar);
    // The toolbar's own context menu stands for the window's: the toolbar stays shown.
    window->setContextMenuPolicy(Qt::NoContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, bar, [this, bar](const QPoint& pos) {
        korvane::CreateToolBarMenu({bar}, this)->popup(bar->mapToGlobal(pos));
    });
    return TRUE;
}

void CMainFrame::InstallShortcuts()
{
    // The previous shortcut actions are children of m_shortcuts, so deleting it removes them all
    // before the profile's current entries go in; on the first call it is null and the delete does
    // nothing.
    delete m_shortcuts;
    m_shortcuts = new QObject(GetMainWindow());
    for (const auto& [key, command] : m_commandBars.shortcuts.Entries()) {
        auto* action = new QAction(m_shortcuts);
        action->setShortcut(QKeySequence(QKeyCombination::fromCombined(key)));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, action, [this, id = command] {
            // A shortcut posts its command only while that command is enabled.
            if (QueryCommandState(id).m_bEnabled)
                PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED));
        });
        GetMainWindow()->addAction(action);
    }
}

void CMainFrame::ApplyCommandBars()
{
    // Each channel window's child frame also applies the customised profile, and shortcuts are
    // rebuilt last.
    m_toolBar.Rebuild();
    for (CKorvaneDoc* document : m_global.m_documents)
        if (CChildFrame* frame = document->GetFrame()) frame->ApplyCommandBars();
    InstallShortcuts();
}

void CMainFrame::Customize()
{
    CDlgCustomize dialog(m_commandBars, [this] { ApplyCommandBars(); });
    dialog.DoModal();
}

bool CMainFrame::IsChannelCommand(UINT id) const
{
    // ID_NEXT_PANE always counts as a channel command; other ids only when the catalog knows them
    // and assigns them to the channel frame.
    return id == korvane::ID_NEXT_PANE ||
           (m_catalog.IsKnown(id) && m_catalog.FrameOf(id) == korvane::CommandFrame::Channel);
}

BOOL CMainFrame::RouteToActiveChannel(UINT id)
{
    CChildFrame* child = IsChannelCommand(id) ? GetActiveChildFrame() : nullptr;
    // FALSE with no active channel window or for a non-channel command, so OnCommand reports it
    // unhandled.
    return child ? child->OnCommand(id) : FALSE;
}

void CMainFrame::CreateTabs()
{
    m_mdiArea = new QMdiArea(GetMainWindow());
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    // Every channel window stays maximised, behind its tab too, so that a window whose tab is
    // chosen or left alone is laid out at its full size (Qt would restore the one left).
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    GetMainWindow()->setCentralWidget(m_mdiArea);
    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, m_mdiArea, [this] {
        ShowCloseButtonOnSelectedTab();
        UpdateTitle();
    });
}

void CMainFrame::ShowCloseButtonOnSelectedTab()
{
    // The area's tab bar is found among its children; every tab is closable, and this shows the
    // close button only on the current tab, on whichever side the style puts it.
    QTabBar* tabs = m_mdiArea->findChild<QTabBar*>();
    if (!tabs) return;
    for (int i = 0; i < tabs->count(); ++i) {
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabs->tabButton(i, side)) button->setVisible(i == tabs->currentIndex());
    }
}

void CMainFrame::UpdateTitle()
{
    std::string title = name_share::LoadResString(kFrameTitle);
    // The frame's title, then " - " and the active document's title when a channel tab is active.
    if (CChildFrame* child = GetActiveChildFrame()) title += " - " + child->GetDocument().GetTitle();
    SetWindowText(title);
}

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    // The active sub-window is matched against each document's frame; a sub-window with no
    // document gives null.
    const QMdiSubWindow* active = m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr;
    if (!active) return nullptr;
    for (CKorvaneDoc* document : m_global.m_documents)
        if (document->GetFrame() && document->GetFrame()->GetSubWindow() == active) return document->GetFrame();
    return nullptr;
}

void CMainFrame::PassSendList(CChildFrame& active)
{
    // The list is copied first, so a call that changes m_global.m_documents leaves the loop whole;
    // every other channel's advanced send dialog gives up the send list before the active one
    // takes it.
    const std::vector<CKorvaneDoc*> documents = m_global.m_documents;
    for (CKorvaneDoc* document : documents)
        if (CChildFrame* frame = document->GetFrame(); frame && frame != &active) frame->m_dlgSendAdv.GiveSendList();
    active.m_dlgSendAdv.TakeSendList();
}

void CMainFrame::BroadcastToViews(UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::vector<CKorvaneDoc*> documents = m_global.m_documents;
    for (CKorvaneDoc* document : documents) {
        CChildFrame* frame = document->GetFrame();
        // The copied list keeps the loop whole if a handler changes the documents; frames with no
        // active view are skipped.
        if (frame && frame->GetActiveView()) frame->GetActiveView()->SendMessage(message, wParam, lParam);
    }
}

void CMainFrame::OnComboPicked(UINT id, int index)
{
    if (id == ID_SHOW_ID_FORMAT) {
        // The picked index is stored as is: 0 or 1 for the layout combo, 0 to 2 for the radix
        // combo, then every view refreshes its list.
        m_global.ShowIDFmt = index;
    } else {
        m_global.ShowIDType = index;
    }
    BroadcastToViews(WM_REFRESH_LIST, 0, 0);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A language change arrives as a message and relabels this window and each channel window.
    if (message == WM_LANG_CHANGED) {
        OnLanguageChanged();
        return 0;
    }
    return kit::CWnd::WindowProc(message, wParam, lParam);
}

BOOL CMainFrame::OnCommand(UINT id)
{
    // Posted before a box of the exit showed, it reaches the window inside the box.
    if (IsExiting()) return TRUE;
    // Device and language ids are dispatched by offset: ID_DEVICE_FIRST + i opens device i,
    // ID_LANGUAGE_FIRST + i picks language i.
    if (id >= ID_DEVICE_FIRST && id <= ID_DEVICE_LAST) {
        OnDeviceCommand(static_cast<int>(id - ID_DEVICE_FIRST));
        return TRUE;
    }
    if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
        m_app.OnLanguageCommand(static_cast<int>(id - ID_LANGUAGE_FIRST));
        return TRUE;
    }
    switch (id) {
    case ID_DISPLAY_CONTINUE: m_global.m_bPause = 0; return TRUE;
    case ID_DISPLAY_PAUSE: m_global.m_bPause = 1; return TRUE;
    // Toggles the shared flag between 0 and 1 by the logical not of its value.
    case ID_DISPLAY_SCROLL: m_global.m_bScroll = !m_global.m_bScroll.load(); return TRUE;
    case ID_DISPLAY_COUNT: {
        CDlgSetBuffer dialog(m_global);
        // Only an OK of the buffer dialog makes every view resize its ring.
        if (dialog.DoModal() == IDOK) BroadcastToViews(WM_BUFFER_SIZE_CHANGED, 0, 0);
        return TRUE;
    }
    case ID_APP_ABOUT_BUTTON:
    case CKorvaneApp::ID_APP_ABOUT: m_app.OnAppAbout(); return TRUE;
    case ID_SOFTWARE_UPDATE: ShowAppMessage(this, name_share::LoadResString(IDS_UPDATE_UNAVAILABLE)); return TRUE;
    case ID_CLEAR_COUNTERS:
        // Counters of the active channel only; with no active tab the click does nothing.
        if (CChildFrame* child = GetActiveChildFrame()) child->GetDocument().GetChannel().ResetCounters();
        return TRUE;
    case korvane::ID_CUSTOMIZE: Customize(); return TRUE;
    // Anything else goes to the active channel window when the catalog places it there; otherwise
    // FALSE.
    default: return RouteToActiveChannel(id);
    }
}

void CMainFrame::OnUpdateCommand(kit::CCmdUI* cmdUI)
{
    if (cmdUI->m_nID >= ID_LANGUAGE_FIRST && cmdUI->m_nID <= ID_LANGUAGE_LAST) {
        cmdUI->Enable(TRUE);
        // Every language id is enabled; only the one GetLanguageInForce returns is checked.
        cmdUI->SetCheck(cmdUI->m_nID == ID_LANGUAGE_FIRST + static_cast<UINT>(m_app.GetLanguageInForce()));
        return;
    }
    switch (cmdUI->m_nID) {
    case ID_DISPLAY_CONTINUE: cmdUI->SetCheck(m_global.m_bPause.load() == 0); break;
    case ID_DISPLAY_PAUSE: cmdUI->SetCheck(m_global.m_bPause.load() == 1); break;
    case ID_DISPLAY_SCROLL: cmdUI->SetCheck(m_global.m_bScroll.load() == 1); break;
    default:
        // Ids neither listed here nor belonging to a channel keep the state they came with;
        // channel commands are disabled while no channel tab is active.
        if (!IsChannelCommand(cmdUI->m_nID)) break;
        if (CChildFrame* child = GetActiveChildFrame()) {
            child->OnUpdateCommand(cmdUI);
        } else {
            cmdUI->Enable(FALSE);
        }
        break;
    }
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id == kStatusTimer) {
        UpdateStatusBar();
    } else if (id == kReopenTimer) {
        // A modal dialog belongs to the active window: until the window system has activated the
        // main window, the set-up would open on its own at the screen's corner.
        if (!GetMainWindow()->isActiveWindow()) return;
        KillTimer(kReopenTimer);
        // With Type at -1 nothing reopens; otherwise the first device of that type opens if its
        // index fits the device command range, and the search ends at that first match either way.
        if (m_global.Type == -1) return;
        for (int i = 0; i < m_global.GetDeviceCount(); ++i) {
            if (m_global.GetDevice(i)->devType != m_global.Type) continue;
            if (i <= static_cast<int>(ID_DEVICE_LAST - ID_DEVICE_FIRST)) OnDeviceCommand(i);
            return;
        }
    }
}

void CMainFrame::UpdateStatusBar()
{
    CChildFrame* child = GetActiveChildFrame();
    if (!child) return;
    const ChannelDescriptor& channel = child->GetDocument().GetChannel();
    // The send duration in milliseconds shows as seconds with three decimals, so 1234 gives
    // "1.234"; zero leaves the pane empty.
    char text[64] = "";
    if (const uint64_t duration = channel.sendDurationMs.load(); duration > 0)
        std::snprintf(text, sizeof text, "%.03f", static_cast<double>(duration) / 1000.0);
    SetPaneText(kSendTimePane, text);
    SetPaneText(kSentPane, std::to_string(channel.txCount.load()));
    SetPaneText(kReceivedPane, std::to_string(channel.rxCount.load()));
    std::string state;
    // Paused adds its text and a space, scrolling off adds its own; with neither the pane is
    // cleared.
    if (m_global.m_bPause.load()) state = name_share::LoadResString(kPausedText) + " ";
    if (m_global.m_bScroll.load() == 0) state += name_share::LoadResString(kNoScrollText);
    SetPaneText(kPauseScrollPane, state);
}

void CMainFrame::OnDeviceCommand(int index)
{
    DeviceRecord* device = m_global.GetDevice(index);
    if (!device) return;
    // Direct devices go through the prepare dialog; every other device asks its plug-in's prepare
    // export for channels.
    if (CCANGlobal::IsDirectDevice(device)) {
        OpenPreparedChannels(*device);
    } else {
        OpenPluginChannels(*device);
    }
}

void CMainFrame::OpenPreparedChannels(DeviceRecord& device)
{
    CDlgPrepareChannel dialog(m_global, &device);
    if (dialog.DoModal() != IDOK) return;
    std::vector<std::unique_ptr<ChannelDescriptor>>& prepared = dialog.GetChannels();
    if (prepared.empty()) return;
    // The first channel is copied before the loop moves each descriptor away; Type and Index then
    // record that first channel for the reopen timer.
    const PluginChannel first = prepared.front()->channel;
    for (std::unique_ptr<ChannelDescriptor>& descriptor : prepared) {
        ChannelDescriptor* channel = descriptor.get();
        // Ownership moves into m_global.m_channels before the document opens, and the document
        // gets the raw pointer.
        m_global.m_channels.push_back(std::move(descriptor));
        m_app.OpenChannelDocument(channel, dialog.IsAutoStart());
    }
    m_global.Type = first.devType;
    m_global.Index = first.devIndex;
}

void CMainFrame::OpenPluginChannels(DeviceRecord& device)
{
    constexpr int kPluginRecords = 4;
    // Four zeroed records, each preset with the device's type; the export's count is clamped to
    // four, a negative count opens none, and a missing export counts as zero.
    PluginChannel records[kPluginRecords]{};
    for (PluginChannel& record : records) record.devType = device.devType;
    int32_t autoStart = 0;
    char ignored[kPrepareTextSize] = {};
    const int n = std::min(device.PLUGIN_PrepareChannel ? device.PLUGIN_PrepareChannel(device.devType, records, &autoStart, ignored) : 0,
                           kPluginRecords);
    for (int k = 0; k < n; ++k) {
        auto descriptor = std::make_unique<ChannelDescriptor>();
        descriptor->device = &device;
        descriptor->channel = records[k];
        ChannelDescriptor* channel = descriptor.get();
        m_global.m_channels.push_back(std::move(descriptor));
        m_app.OpenChannelDocument(channel, autoStart);
        // Type and Index follow each opened channel, so for plug-in devices they end on the last
        // one.
        m_global.Type = records[k].devType;
        m_global.Index = records[k].devIndex;
    }
}

void CMainFrame::RelabelCombo(UINT id, std::initializer_list<unsigned> texts)
{
    QAction* action = m_toolBar.FindAction(id);
    auto* combo = action ? qobject_cast<QComboBox*>(m_toolBar.GetToolBar()->widgetForAction(action)) : nullptr;
    if (!combo) return;
    int index = 0;
    // Entries are relabelled by position, so the combo keeps its selection.
    for (unsigned text : texts) combo->setItemText(index++, name_share::LoadResText(text));
}

void CMainFrame::LabelStatusBar()
{
    for (int pane : kLabelPanes) SetPaneText(pane, name_share::LoadResString(kPanes[pane].id));
}

void CMainFrame::OnLanguageChanged()
{
    m_toolBar.Relabel();
    if (QAction* devices = m_toolBar.FindAction(ID_DEVICE_MENU))
        if (auto* dropDown = qobject_cast<QToolButton*>(m_toolBar.GetToolBar()->widgetForAction(devices)))
            dropDown->setText(name_share::LoadResText(kDeviceMenuCaption));
    RelabelCombo(ID_SHOW_ID_TYPE, kRadixTexts);
    RelabelCombo(ID_SHOW_ID_FORMAT, kLayoutTexts);
    LabelStatusBar();
    // Tabs and documents are paired by position, creation order against list order, up to the
    // shorter count; each frame relabels itself, then its view retitles the document and its
    // column headers.
    QList<QMdiSubWindow*> tabs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    const std::size_t count = std::min(static_cast<std::size_t>(tabs.size()), m_global.m_documents.size());
    for (std::size_t i = 0; i < count; ++i) {
        CChildFrame* frame = m_global.m_documents[i]->GetFrame();
        frame->OnLanguageChanged();
        frame->GetActiveView()->TitleDocument();
        frame->GetActiveView()->RelabelColumns();
    }
    UpdateTitle();
}

void CMainFrame::OnClose()
{
    // A close while the exit runs is ignored; while a channel window is still closing the exit
    // waits, and OnChannelClosed posts WM_CLOSE once none is.
    if (m_exit == Exit::Running) return;
    if (IsChannelClosing()) {
        m_exit = Exit::Waiting;
        return;
    }
    m_exit = Exit::Running;
    // The toolbar's area goes into the profile only while the toolbar is docked.
    if (const Qt::ToolBarArea area = GetMainWindow()->toolBarArea(m_toolBar.GetToolBar()); area != Qt::NoToolBarArea)
        m_commandBars.mainToolBarArea = area;
    // A failed save is reported, and the exit goes on.
    if (const std::string profile = AppProfilePath(); !m_commandBars.Save(profile)) ReportFailedSave(profile);
    // Each channel window closes as its own close closes it: its tools first, through the host.
    // Each close takes its document off the list, so the list is taken first; a window that does
    // not close stays listed, and the exit goes on past it. No window goes otherwise meanwhile: a
    // box of a close may deliver a WM_CLOSE asked for another channel window, but a channel window
    // drops it once the exit is under way, and nothing else closes one.
    const std::vector<CKorvaneDoc*> documents = m_global.m_documents;
    for (CKorvaneDoc* document : documents) document->GetFrame()->OnClose();
    DestroyWindow();
    // The event loop ends only after every channel window has been asked to close and this window
    // is destroyed.
    QCoreApplication::quit();
}

void CMainFrame::OnChannelClosed()
{
    // Posted, not run here: the channel window's close that calls this is still on the stack, its
    // frame already deleted. The exit closes the other channel windows, each of which may show a
    // box, destroys this window and quits; it starts from the event loop once that close has
    // returned, as a close of the main window asked at any other time does.
    if (m_exit == Exit::Waiting && !IsChannelClosing()) PostMessage(WM_CLOSE);
}

bool CMainFrame::IsChannelClosing() const
{
    // True while any document's frame reports that it is closing.
    return std::ranges::any_of(m_global.m_documents, [](const CKorvaneDoc* document) {
        return document->GetFrame() && document->GetFrame()->IsClosing();
    });
}
