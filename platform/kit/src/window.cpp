#include "kit/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QVariant>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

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
    bool alive = true;              // written under lock, on the window's thread only
    WindowMailbox* mailbox;         // valid while alive
    CWnd* window;                   // valid while alive, to be used on the window's thread
    QThread* thread;                // the window's thread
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

}  // namespace

// Lives on the window's thread: takes the queued messages and the timers to WindowProc.
class WindowMailbox : public QObject {
public:
    explicit WindowMailbox(std::shared_ptr<WindowEntry> entry) : m_entry(std::move(entry)) {}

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
        // Enqueue creates the wake event under the entry's lock; taking it here makes that
        // hand-over visible to race checkers, which cannot see Qt's own queue lock.
        { std::lock_guard guard(m_entry->lock); }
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

private:
    // One message at a time, so that a nested event loop (a modal dialog opened by a handler)
    // goes on with the queue in order.
    void Deliver()
    {
        for (;;) {
            QueuedMessage m;
            {
                std::lock_guard guard(m_entry->lock);
                if (!m_entry->alive || m_entry->queue.empty()) return;
                m = std::move(m_entry->queue.front());
                m_entry->queue.pop_front();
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
    std::map<UINT_PTR, int> m_timers;
    int m_depth = 0;  // calls into the window in progress
    bool m_retired = false;
};

namespace {

// Queues the message on the window's thread; false when the window is gone.
bool Enqueue(HWND hWnd, QueuedMessage message)
{
    const auto entry = FindEntry(hWnd);
    if (!entry) return false;
    std::lock_guard guard(entry->lock);
    if (!entry->alive) return false;
    const bool wake = entry->queue.empty();
    entry->queue.push_back(std::move(message));
    if (wake) QCoreApplication::postEvent(entry->mailbox, new QEvent(kWakeEvent));
    return true;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    const auto entry = FindEntry(hWnd);
    return entry ? entry->window : nullptr;
}

void CWnd::CreateHandle(QWidget* widget)
{
    HandleTable& t = table();
    m_entry = std::make_shared<WindowEntry>();
    m_entry->window = this;
    m_entry->mailbox = m_mailbox = new WindowMailbox(m_entry);
    m_entry->thread = QThread::currentThread();
    {
        std::lock_guard guard(t.lock);
        m_hWnd = reinterpret_cast<HWND>(++t.lastHandle);
        t.entries.emplace(m_hWnd, m_entry);
    }
    m_widget = widget;
    if (!widget) return;
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    QObject::connect(widget, &QObject::destroyed, m_mailbox, [this] { ForgetWidget(); });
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
    {
        std::lock_guard guard(table().lock);
        table().entries.erase(m_hWnd);
    }
    std::deque<QueuedMessage> pending;
    {
        std::lock_guard guard(m_entry->lock);
        m_entry->alive = false;
        pending.swap(m_entry->queue);
    }
    for (QueuedMessage& m : pending) {
        if (m.sent) m.sent->Complete(0);
    }
    m_mailbox->Retire();
    m_mailbox = nullptr;
    m_hWnd = nullptr;
    if (QWidget* widget = m_widget) {
        m_widget = nullptr;
        widget->setProperty(kWindowProperty, QVariant());
        delete widget;
    }
    return TRUE;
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

void CWnd::SetWindowText(const std::string& text)
{
    if (m_widget) m_widget->setWindowTitle(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
    return m_widget ? m_widget->windowTitle().toStdString() : std::string();
}

CCmdUI CWnd::QueryCommandState(UINT id)
{
    CCmdUI state(id);
    OnUpdateCommand(&state);
    return state;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnCommand(LOWORD(wParam));
        } else {
            OnNotify(LOWORD(wParam), HIWORD(wParam));
        }
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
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

void CWnd::OnUpdateCommand(CCmdUI*) {}

void CWnd::OnTimer(UINT_PTR) {}

void CWnd::OnClose()
{
    DestroyWindow();
}

void CWnd::OnDestroy() {}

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
        return entry->alive ? entry->window->WindowProc(message, wParam, lParam) : 0;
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
