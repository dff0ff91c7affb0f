#include "tool_placement.h"

#include "kit/window.h"

#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace kit {
namespace {

// The tool windows placed so far, oldest first. UI thread.
std::vector<QPointer<QWidget>>& PlacedWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The placed windows on the screen other than window, oldest first.
std::vector<const QWidget*> OpenToolWindows(const QWidget& window)
{
    std::vector<QPointer<QWidget>>& windows = PlacedWindows();
    std::erase_if(windows, [](const QPointer<QWidget>& placed) { return placed.isNull(); });
    std::vector<const QWidget*> open;
    for (const QPointer<QWidget>& placed : windows)
        if (placed != &window && placed->isVisible()) open.push_back(placed);
    return open;
}

bool HasCornerAt(const std::vector<const QWidget*>& windows, QPoint corner)
{
    return std::any_of(windows.begin(), windows.end(),
                       [corner](const QWidget* window) { return window->frameGeometry().topLeft() == corner; });
}

// The client area of top on the screen, below the toolbars docked at the top of it and of the
// windows inside it.
QRect AreaBelowToolBars(const QWidget& top)
{
    QRect area = top.geometry();
    for (const QToolBar* bar : top.findChildren<QToolBar*>()) {
        const auto* frame = qobject_cast<const QMainWindow*>(bar->parentWidget());
        if (!bar->isVisible() || !frame || frame->toolBarArea(bar) != Qt::TopToolBarArea) continue;
        area.setTop(std::max(area.top(), bar->mapToGlobal(QPoint(0, bar->height())).y()));
    }
    return area;
}

// What the window manager adds around a window, as it framed top.
QMargins FrameMargins(const QWidget& top)
{
    const QRect frame = top.frameGeometry();
    const QRect client = top.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Where a window of size goes before the screen has its say: centred on area, or, with others
// open, one step down the cascade from the newest of them (area's top left when that leaves area).
QPoint FirstChoice(const QRect& area, QSize size, const std::vector<const QWidget*>& open, QPoint step)
{
    if (open.empty()) return area.center() - QPoint(size.width() / 2, size.height() / 2);
    const QPoint next = open.back()->frameGeometry().topLeft() + step;
    return area.contains(QRect(next, size)) ? next : area.topLeft();
}

}  // namespace

void PlaceToolWindow(QWidget& window, HWND host)
{
    const CWnd* hostWindow = CWnd::FromHandle(host);
    if (!hostWindow || !hostWindow->GetWidget()) return;
    const QWidget& top = *hostWindow->GetWidget()->window();
    const QRect area = AreaBelowToolBars(top);
    const QMargins margins = FrameMargins(top);
    const QSize size = window.size().grownBy(margins);
    const QRect screen = top.screen()->availableGeometry();
    const auto onScreen = [&](QPoint at) {
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
        at.setY(std::max(std::min(at.y(), screen.bottom() + 1 - size.height()), area.top()));
        return at;
    };
    const int title = margins.top() > 0 ? margins.top() : top.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QPoint step(title, title);
    const std::vector<const QWidget*> open = OpenToolWindows(window);
    QPoint at = onScreen(FirstChoice(area, size, open, step));
    // Where the screen's edge pinned it onto another's corner, on down the cascade.
    for (std::size_t tries = 0; tries < open.size() && HasCornerAt(open, at); ++tries) at = onScreen(at + step);
    window.move(at);
    PlacedWindows().emplace_back(&window);
}

}  // namespace kit
