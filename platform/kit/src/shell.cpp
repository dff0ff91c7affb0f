/*
 * Gives windows their cursors, sets a wait cursor over the whole application for the life of a
 * scope, and opens files with the desktop's handler unless a replacement opener has been installed
 * in the one mutex-guarded slot.
 */
#include "kit/shell.h"

#include "kit/window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <mutex>

namespace kit {
namespace {

struct Opener {
    std::mutex lock;
    std::function<BOOL(const std::string&)> replacement;
};

Opener& opener()
{
    static Opener o;
    return o;
}

}  // namespace

CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void SetWindowCursor(CWnd& window, UINT cursor)
{
    QWidget* widget = window.GetWidget();
    if (!widget) return;
    switch (cursor) {
    case IDC_SIZENS: widget->setCursor(Qt::SizeVerCursor); break;
    case IDC_WAIT: widget->setCursor(Qt::WaitCursor); break;
    default: widget->unsetCursor();
    }
}

BOOL OpenWithDesktop(const std::string& path)
{
    // The replacement is copied out under the lock and called after it is released, so an opener
    // may itself call SetDesktopOpener without deadlocking.
    std::function<BOOL(const std::string&)> replacement;
    {
        std::lock_guard guard(opener().lock);
        replacement = opener().replacement;
    }
    if (replacement) return replacement(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))) ? TRUE : FALSE;
}

void SetDesktopOpener(std::function<BOOL(const std::string&)> opener_)
{
    std::lock_guard guard(opener().lock);
    opener().replacement = std::move(opener_);
}

}  // namespace kit
