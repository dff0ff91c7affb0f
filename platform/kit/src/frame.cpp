#include "frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kit {
namespace {

// Brings its window back from the states its title bar offers no box for.
class StateKeeper : public QObject {
public:
    StateKeeper(QWidget& window, Qt::WindowStates refused) : QObject(&window), m_refused(refused)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && (window->windowState() & m_refused)) {
            // Not from inside the change itself: the window system is still reporting it.
            QTimer::singleShot(0, window, [window, refused = m_refused] {
                window->setWindowState(window->windowState() & ~refused);
                window->raise();
                window->activateWindow();
            });
        }
        return false;
    }

private:
    Qt::WindowStates m_refused;
};

}  // namespace

void SetDialogFrame(QWidget& window, FrameBoxes boxes, Qt::WindowType type)
{
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (boxes.close) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (boxes.minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (boxes.maximize) flags |= Qt::WindowMaximizeButtonHint;
    window.setWindowFlags(flags);
    Qt::WindowStates refused;
    if (!boxes.minimize) refused |= Qt::WindowMinimized;
    if (!boxes.maximize) refused |= Qt::WindowMaximized;
    if (refused) new StateKeeper(window, refused);
}

}  // namespace kit
