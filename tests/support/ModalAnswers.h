// Answers the modal windows of a test on the offscreen platform, from a timer, so that a test can
// call code that runs dialogs and message boxes modally.
#pragma once

#include "QtApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Answers the modal windows that come up while it lives: message boxes with OK, keeping their
// texts and captions; any other modal window (a dialog) is handed to the next queued action, or,
// with none queued, closed and noted as unexpected.
class ModalAnswers {
public:
    ModalAnswers()
    {
        App();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }

    void OnNextDialog(std::function<void(QWidget*)> action) { m_actions.push_back(std::move(action)); }
    std::vector<std::string> TakeTexts() { return std::exchange(m_texts, {}); }
    std::vector<std::string> TakeCaptions() { return std::exchange(m_captions, {}); }

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_handled) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_texts.push_back(box->text().toStdString());
            m_captions.push_back(box->windowTitle().toStdString());
            box->accept();
            return;
        }
        m_handled = modal;
        if (m_actions.empty()) {
            m_texts.push_back("unexpected " + modal->windowTitle().toStdString());
            modal->close();
            return;
        }
        // From a timer of its own, so that this one can answer the boxes that the action brings up.
        QTimer::singleShot(0, modal, [modal, action = std::move(m_actions.front())] { action(modal); });
        m_actions.pop_front();
    }

    QTimer m_timer;
    QPointer<QWidget> m_handled;
    std::deque<std::function<void(QWidget*)>> m_actions;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_captions;  // of the boxes
};

// The button of the dialog with text; fails the test when there is none.
inline QAbstractButton* Button(QWidget* dialog, const char* text)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == QString::fromUtf8(text)) return button;
    ADD_FAILURE() << "no button " << text;
    return nullptr;
}

// The drop-down of the dialog that lists text; fails the test when there is none.
inline QComboBox* ComboListing(QWidget* dialog, const char* text)
{
    for (QComboBox* list : dialog->findChildren<QComboBox*>())
        if (list->findText(QString::fromUtf8(text)) >= 0) return list;
    ADD_FAILURE() << "no drop-down lists " << text;
    return nullptr;
}

}  // namespace testsupport
