// A host for tool windows shaped as korvane's: a main window with a toolbar holds a frame with
// two toolbars of its own, and the frame's view is a kit window, the host the tools are opened
// for. Shown on the screen, less a margin.
#pragma once

#include "MessageProbe.h"
#include "QtApp.h"

#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace testsupport {

class ChannelFrameStandIn {
public:
    ChannelFrameStandIn()
    {
        main.setGeometry(QApplication::primaryScreen()->availableGeometry().adjusted(40, 30, -40, -30));
        AddToolBar(main, "Main");
        main.setCentralWidget(frame);
        frame->setWindowFlags(Qt::Widget);
        for (const char* caption : {"Channel", "View"}) {
            AddToolBar(*frame, caption);
            frame->addToolBarBreak();
        }
        frame->setCentralWidget(view.GetWidget());
        main.show();
        PumpUntil([this] { return main.isVisible(); });
        Pump();
    }

    HWND Host() const { return view.GetSafeHwnd(); }

    static void AddToolBar(QMainWindow& window, const char* caption)
    {
        auto* bar = new QToolBar;
        bar->addAction(caption);
        window.addToolBar(Qt::TopToolBarArea, bar);
    }

    // The main window's client area below every toolbar, on the screen.
    QRect AreaBelowToolBars() const
    {
        QRect area = main.geometry();
        for (const QToolBar* bar : main.findChildren<QToolBar*>())
            area.setTop(std::max(area.top(), bar->mapToGlobal(QPoint(0, bar->height())).y()));
        return area;
    }

    QApplication& app = App();
    QMainWindow main;
    QMainWindow* frame = new QMainWindow;  // the main window's
    MessageProbe view;
};

}  // namespace testsupport
