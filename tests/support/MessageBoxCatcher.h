// Closes every message box that opens while it lives and notes its text and caption.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

namespace testsupport {

class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                captions.push_back(box->windowTitle().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(10);
    }
    std::vector<std::string> texts;
    std::vector<std::string> captions;

private:
    QTimer m_timer;
};

}  // namespace testsupport
