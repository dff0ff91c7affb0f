#include "kit/window.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QTimerEvent>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit {

// A message sent from another thread: the sender waits until done.
struct SentCall {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    LRESULT result = 0;

    void Complete(LRESULT value)
    {
        std::lock_guard guard(lock);
        result = value;
        done = true;
        finished.notify_one();
    }
};

struct QueuedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SentCall> sent;  // null for posted messages
};

// The shared part of a window: reachable from every thread through the handle table.
struct WindowEntry {
    std::mutex lock;
    std::deque<QueuedMessage> queue;
    bool wakePosted = false;  // a wake event for the mailbox is on its way
    std::map<UINT, CWnd::MessageDiscard> discards;
    std::atomic<bool> alive = true;  // cleared under lock, once
    WindowMailbox* mailbox;         // valid while alive
    CWnd* window;                   // valid while alive, to be used on the window's thread
    QThread* thread;                // the window's thread
    const Module* module;           // the module that made the window
    QMetaObject::Connection widgetGone;  // the widget's destruction destroys the window

    // Ends the entry: no more messages are taken; those waiting are answered 0 or discarded.
    void Close()
    {
        std::deque<QueuedMessage> pending;
        std::map<UINT, CWnd::MessageDiscard> discardOf;
        {
            std::lock_guard guard(lock);
            if (!alive) return;
            alive = false;
            pending.swap(queue);
            discardOf.swap(discards);
        }
        for (QueuedMessage& m : pending) {
            if (m.sent) {
                m.sent->Complete(0);
            } else if (const auto it = discardOf.find(m.message); it != discardOf.end()) {
                it->second(m.wParam, m.lParam);
            }
        }
    }
};

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const char* const kWindowProperty = "kitWindow";

struct HandleTable {
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<WindowEntry>> entries;
    uintptr_t lastHandle = 0;
};

// Never destroyed: windows may go during static destruction.
HandleTable& table()
{
    static auto* t = new HandleTable;
    return *t;
}

std::shared_ptr<WindowEntry> FindEntry(HWND hWnd)
{
    HandleTable& t = table();
    std::lock_guard guard(t.lock);
    const auto it = t.entries.find(hWnd);
    return it == t.entries.end() ? nullptr : it->second;
}

void RemoveEntry(HWND hWnd)
{
    std::lock_guard guard(table().lock);
    table().entries.erase(hWnd);
}

// Same-thread SendMessage calls in progress: a window destroyed inside one of them may be
// destroyed from inside its own widget's event handler, so its widget is deleted later.
thread_local int t_directSends = 0;
// The widgets of windows destroyed while t_directSends was above 0; they go once it is 0 again.
thread_local std::vector<QPointer<QWidget>> t_disposedWidgets;

WPARAM SizeType(const QWidget* widget)
{
    if (widget->isMinimized()) return SIZE_MINIMIZED;
    return widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Deletes the widget now, or, when a handler of the widget may still be running, once that
// handler has returned to the event loop: not before the outermost SendMessage in progress has
// returned, since the handler may wait in a nested loop (a box it shows) under the call that
// destroyed the window, and a deletion posted from there would run in that nested loop. A widget
// waiting for deletion is hidden and sends no signals; the boxes and dialogs it owns go at once,
// so that the code waiting on them goes on.
void DisposeWidget(QWidget* widget)
{
    if (t_directSends == 0 || !QCoreApplication::instance()) {
        delete widget;
        return;
    }
    QList<QPointer<QWidget>> modals;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->isWindow() && child->isModal()) modals.append(child);
    for (const QPointer<QWidget>& modal : modals) delete modal.data();
    widget->hide();
    for (QObject* child : widget->findChildren<QObject*>()) child->blockSignals(true);
    widget->blockSignals(true);
    t_disposedWidgets.emplace_back(widget);
}

// Called when the outermost same-thread SendMessage has returned.
void DeleteDisposedWidgets()
{
    for (const QPointer<QWidget>& widget : std::exchange(t_disposedWidgets, {}))
        if (widget) widget->deleteLater();
}

// Sends the entry's mailbox a wake event unless one is on its way. Under the entry's lock.
void PostWake(WindowEntry& entry);

}  // namespace

// Lives on the window's thread: takes the queued messages, the timers and the widget's size
// changes to WindowProc.
class WindowMailbox : public QObject {
public:
    WindowMailbox(std::shared_ptr<WindowEntry> entry, HWND handle) : m_entry(std::move(entry)), m_handle(handle) {}

    // The window is gone; the mailbox goes as soon as it is not delivering.
    void Retire()
    {
        for (const auto& timer : m_timers) killTimer(timer.second);
        m_timers.clear();
        if (m_depth > 0) {
            m_retired = true;
        } else {
            delete this;
        }
    }

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs)
    {
        KillTimer(id);
        const int timer = startTimer(static_cast<int>(elapseMs), Qt::PreciseTimer);
        if (timer == 0) return 0;
        m_timers[id] = timer;
        return id;
    }

    BOOL KillTimer(UINT_PTR id)
    {
        const auto it = m_timers.find(id);
        if (it == m_timers.end()) return FALSE;
        killTimer(it->second);
        m_timers.erase(it);
        return TRUE;
    }

protected:
    bool event(QEvent* e) override
    {
        {
            // Enqueue creates the wake event under the entry's lock; taking it here makes that
            // hand-over visible to race checkers, which cannot see Qt's own queue lock.
            std::lock_guard guard(m_entry->lock);
            if (e->type() == kWakeEvent) m_entry->wakePosted = false;
        }
        if (e->type() != kWakeEvent) return QObject::event(e);
        Deliver();
        return true;
    }

    void timerEvent(QTimerEvent* e) override
    {
        for (const auto& timer : m_timers) {
            if (timer.second == e->timerId()) {
                const UINT_PTR id = timer.first;
                Dispatch([&] { m_entry->window->WindowProc(WM_TIMER, id, 0); });
                return;
            }
        }
    }

    // The window's widget: size changes become WM_SIZE.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool sized = e->type() == QEvent::Resize ||
                           (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized());
        if (sized && m_entry->alive) {
            auto* widget = static_cast<QWidget*>(watched);
            const LPARAM size = MAKELPARAM(static_cast<WORD>(widget->width()), static_cast<WORD>(widget->height()));
            ::SendMessage(m_handle, WM_SIZE, SizeType(widget), size);
        }
        return false;
    }

private:
    // One message at a time, so that a nested event loop (a modal dialog opened by a handler)
    // goes on with the queue in order: a wake event is on its way while messages wait.
    void Deliver()
    {
        for (;;) {
            QueuedMessage m;
            {
                std::lock_guard guard(m_entry->lock);
                if (!m_entry->alive || m_entry->queue.empty()) return;
                m = std::move(m_entry->queue.front());
                m_entry->queue.pop_front();
                if (!m_entry->queue.empty()) PostWake(*m_entry);
            }
            LRESULT result = 0;
            Dispatch([&] { result = m_entry->window->WindowProc(m.message, m.wParam, m.lParam); });
            if (m.sent) m.sent->Complete(result);
            if (m_retired) return;
        }
    }

    // Runs a call into the window; the mailbox outlives it even when the window goes meanwhile.
    template <typename Call>
    void Dispatch(Call call)
    {
        ++m_depth;
        call();
        if (--m_depth == 0 && m_retired) deleteLater();
    }

    std::shared_ptr<WindowEntry> m_entry;
    HWND m_handle;
    std::map<UINT_PTR, int> m_timers;
    int m_depth = 0;  // calls into the window in progress
    bool m_retired = false;
};

namespace {

void PostWake(WindowEntry& entry)
{
    if (entry.wakePosted) return;
    entry.wakePosted = true;
    QCoreApplication::postEvent(entry.mailbox, new QEvent(kWakeEvent));
}

// Queues the message on the window's thread; false when the window is gone.
bool Enqueue(HWND hWnd, QueuedMessage message)
{
    const auto entry = FindEntry(hWnd);
    if (!entry) return false;
    std::lock_guard guard(entry->lock);
    if (!entry->alive) return false;
    entry->queue.push_back(std::move(message));
    PostWake(*entry);
    return true;
}

}  // namespace

CWnd::~CWnd()
{
    DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    const auto entry = FindEntry(hWnd);
    return entry ? entry->window : nullptr;
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    return widget ? reinterpret_cast<CWnd*>(widget->property(kWindowProperty).value<quintptr>()) : nullptr;
}

void CWnd::CreateHandle(QWidget* widget, bool ownsWidget)
{
    m_ownsWidget = ownsWidget;
    HandleTable& t = table();
    m_entry = std::make_shared<WindowEntry>();
    m_entry->window = this;
    m_entry->thread = QThread::currentThread();
    m_entry->module = m_module;
    {
        std::lock_guard guard(t.lock);
        m_hWnd = reinterpret_cast<HWND>(++t.lastHandle);
    }
    m_entry->mailbox = m_mailbox = new WindowMailbox(m_entry, m_hWnd);
    {
        std::lock_guard guard(t.lock);
        t.entries.emplace(m_hWnd, m_entry);
    }
    m_widget = widget;
    if (!widget) return;
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    widget->installEventFilter(m_mailbox);
    m_entry->widgetGone = QObject::connect(widget, &QObject::destroyed, m_mailbox, [this] { ForgetWidget(); });
}

void CWnd::ForgetWidget()
{
    m_widget = nullptr;
    DestroyWindow();
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd || !m_entry->alive) return FALSE;
    WindowProc(WM_DESTROY, 0, 0);
    if (m_widget) {
        QList<QPointer<QWidget>> children;
        for (QWidget* child : m_widget->findChildren<QWidget*>()) children.append(child);
        for (const QPointer<QWidget>& child : children) {
            if (!child) continue;
            const auto window = reinterpret_cast<CWnd*>(child->property(kWindowProperty).value<quintptr>());
            if (window && window != this) window->DestroyWindow();
        }
    }
    RemoveEntry(m_hWnd);
    m_entry->Close();
    m_mailbox->Retire();
    m_mailbox = nullptr;
    m_hWnd = nullptr;
    if (QWidget* widget = m_widget) {
        m_widget = nullptr;
        QObject::disconnect(m_entry->widgetGone);
        widget->setProperty(kWindowProperty, QVariant());
        if (m_ownsWidget) DisposeWidget(widget);
    }
    PostNcDestroy();
    return TRUE;
}

void CWnd::SetMessageDiscard(UINT message, MessageDiscard discard)
{
    if (!m_entry) return;
    std::lock_guard guard(m_entry->lock);
    m_entry->discards[message] = discard;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs)
{
    return m_mailbox ? m_mailbox->SetTimer(id, elapseMs) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return m_mailbox ? m_mailbox->KillTimer(id) : FALSE;
}

void CWnd::EnableWindow(BOOL enable)
{
    if (m_widget) m_widget->setEnabled(enable != FALSE);
}

void CWnd::ShowWindow(BOOL show)
{
    if (m_widget) m_widget->setVisible(show != FALSE);
}

BOOL CWnd::IsWindowVisible() const
{
    return m_widget && m_widget->isVisible() ? TRUE : FALSE;
}

void CWnd::SetWindowText(const std::string& text)
{
    if (m_widget) m_widget->setWindowTitle(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
    return m_widget ? m_widget->windowTitle().toStdString() : std::string();
}

void CWnd::SetIcon(UINT iconId)
{
    if (m_widget) m_widget->setWindowIcon(m_module->LoadImage(iconId));
}

void CWnd::MoveWindow(int x, int y, int width, int height)
{
    if (m_widget) m_widget->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (!m_widget) return;
    const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
    *rect = RECT{origin.x(), origin.y(), origin.x() + m_widget->width(), origin.y() + m_widget->height()};
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (m_widget) *rect = RECT{0, 0, m_widget->width(), m_widget->height()};
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (!m_widget) return;
    const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
    *rect = RECT{rect->left - origin.x(), rect->top - origin.y(), rect->right - origin.x(), rect->bottom - origin.y()};
}

void CWnd::Invalidate()
{
    if (!m_widget) return;
    m_widget->update();
    // A scroll area (a list, a multi-line edit) paints its contents in a child of its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_widget)) area->viewport()->update();
}

void CWnd::SetRedraw(BOOL redraw)
{
    if (m_widget) m_widget->setUpdatesEnabled(redraw != FALSE);
}

CCmdUI CWnd::QueryCommandState(UINT id)
{
    CCmdUI state(id);
    OnUpdateCommand(&state);
    return state;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnCommand(LOWORD(wParam));
        } else {
            OnNotify(LOWORD(wParam), HIWORD(wParam));
        }
        return 0;
    case WM_NOTIFY: {
        const NMHDR& notice = *reinterpret_cast<const NMHDR*>(lParam);
        LRESULT result = 0;
        CWnd* control = FromHandle(notice.hwndFrom);
        if (control && control != this && control->OnChildNotify(notice, &result)) return result;
        OnControlNotify(notice, &result);
        return result;
    }
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return 0;
    }
}

BOOL CWnd::OnCommand(UINT)
{
    return FALSE;
}

BOOL CWnd::OnNotify(UINT, UINT)
{
    return FALSE;
}

BOOL CWnd::OnControlNotify(const NMHDR&, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::OnChildNotify(const NMHDR&, LRESULT*)
{
    return FALSE;
}

void CWnd::OnUpdateCommand(CCmdUI*) {}

void CWnd::OnTimer(UINT_PTR) {}

void CWnd::OnSize(UINT, int, int) {}

void CWnd::OnClose()
{
    DestroyWindow();
}

void CWnd::OnDestroy() {}

void CWnd::PostNcDestroy() {}

void DestroyModuleWindows(const Module& module)
{
    std::vector<std::shared_ptr<WindowEntry>> made;
    {
        std::lock_guard guard(table().lock);
        for (const auto& [handle, entry] : table().entries) {
            if (entry->module == &module) made.push_back(entry);
        }
    }
    const bool canDestroy = QCoreApplication::instance() != nullptr;
    for (const auto& entry : made) {
        if (canDestroy && entry->thread == QThread::currentThread()) {
            if (entry->alive) entry->window->DestroyWindow();
            continue;
        }
        // The window object cannot be reached safely from here: only its handle ends.
        {
            std::lock_guard guard(table().lock);
            std::erase_if(table().entries, [&](const auto& item) { return item.second == entry; });
        }
        entry->Close();
    }
}

}  // namespace kit

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return kit::Enqueue(hWnd, {message, wParam, lParam, nullptr}) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto entry = kit::FindEntry(hWnd);
    if (!entry) return 0;
    if (QThread::currentThread() == entry->thread) {
        if (!entry->alive) return 0;
        ++kit::t_directSends;
        const LRESULT result = entry->window->WindowProc(message, wParam, lParam);
        if (--kit::t_directSends == 0) kit::DeleteDisposedWidgets();
        return result;
    }
    auto call = std::make_shared<kit::SentCall>();
    if (!kit::Enqueue(hWnd, {message, wParam, lParam, call})) return 0;
    std::unique_lock lock(call->lock);
    call->finished.wait(lock, [&] { return call->done; });
    return call->result;
}

BOOL IsWindow(HWND hWnd)
{
    return kit::FindEntry(hWnd) ? TRUE : FALSE;
}
