// Answers the modal windows of a test on the offscreen platform, from a timer, so that a test can
// call code that runs dialogs, file dialogs and message boxes modally.
#pragma once

#include "QtApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace testsupport {

// Chooses fileName in the file dialog as a user types it, in the filter at index filter (-1 keeps
// the one shown).
inline void ChooseFile(QFileDialog& files, const std::string& fileName, int filter = -1)
{
    if (filter >= 0) files.selectNameFilter(files.nameFilters().value(filter));
    files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(fileName));
    QMetaObject::invokeMethod(&files, "accept");
}

// A modal window as it came up.
struct ModalSeen {
    std::string kind;  // "box", "files" or "dialog"
    std::string text;  // the box's text, the file dialog's folder
    std::string title;
};

// Answers each modal window that comes up while it lives once, in turn from a queue of answers:
// - a message box with the button of the next answer when that is a Reply (closed without a
//   button when the box has none); otherwise it is closed without a button;
// - a file dialog with the next answer: a Reply's file name in its filter (cancelled when the
//   name is empty), or an action;
// - any other dialog with the next answer when that is an action;
// - any modal window, a box included, with the next answer when that is an action queued by
//   OnNextModal.
// A file dialog or dialog without a fitting answer is closed and noted among the texts as
// unexpected. Every window is noted in seen(); the boxes' texts and captions also in the texts
// and captions that TakeTexts and TakeCaptions hand over.
class ModalAnswers {
public:
    struct Reply {
        std::string fileName;
        QMessageBox::StandardButton button = QMessageBox::Ok;
        int filter = -1;  // the index of the file dialog's filter to pick; -1 keeps the one shown
    };
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswers(std::vector<Reply> replies = {}) : m_answers(replies.begin(), replies.end())
    {
        App();
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { AnswerActiveModal(); });
        m_timer.start();
    }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // Queues action for the next file dialog or dialog; it runs from a timer of its own, so that
    // the boxes it brings up are answered meanwhile.
    void OnNextDialog(Action action) { m_answers.emplace_back(std::move(action)); }
    // Queues action for the next modal window of any kind, a message box included; it runs as
    // OnNextDialog's do.
    void OnNextModal(Action action) { m_answers.emplace_back(AnyModal{std::move(action)}); }

    const std::vector<ModalSeen>& seen() const { return m_seen; }
    std::vector<std::string> TakeTexts() { return std::exchange(m_texts, {}); }
    std::vector<std::string> TakeCaptions() { return std::exchange(m_captions, {}); }

private:
    struct AnyModal {
        Action action;
    };
    using Answer = std::variant<Reply, Action, AnyModal>;

    void AnswerActiveModal()
    {
        // A window counts as answered while it stays shown: a file dialog that is shown again
        // (after an overwrite question was answered No) is a new window to answer.
        std::erase_if(m_answered, [](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || std::find(m_answered.begin(), m_answered.end(), modal) != m_answered.end()) return;
        m_answered.emplace_back(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            AnswerBox(*box);
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            AnswerFiles(*files);
        } else {
            m_seen.push_back({"dialog", "", modal->windowTitle().toStdString()});
            if (!RunNextAction(modal, false)) CloseUnexpected(*modal);
        }
    }

    void AnswerBox(QMessageBox& box)
    {
        m_seen.push_back({"box", box.text().toStdString(), box.windowTitle().toStdString()});
        m_texts.push_back(box.text().toStdString());
        m_captions.push_back(box.windowTitle().toStdString());
        if (RunNextAction(&box, true)) return;
        if (m_answers.empty() || !std::holds_alternative<Reply>(m_answers.front())) {
            box.accept();
            return;
        }
        const Reply reply = std::get<Reply>(m_answers.front());
        m_answers.pop_front();
        if (QAbstractButton* button = box.button(reply.button)) {
            button->click();
        } else {
            box.reject();
        }
    }

    void AnswerFiles(QFileDialog& files)
    {
        m_seen.push_back({"files", files.directory().absolutePath().toStdString(), files.windowTitle().toStdString()});
        if (RunNextAction(&files, false)) return;
        if (m_answers.empty()) {
            CloseUnexpected(files);
            return;
        }
        const Reply reply = std::get<Reply>(m_answers.front());
        m_answers.pop_front();
        if (reply.fileName.empty()) {
            files.reject();
            return;
        }
        ChooseFile(files, reply.fileName, reply.filter);
    }

    // Runs the next answer on modal when that is an action for it (an OnNextDialog action only
    // for a window that is not a box); false when it is not.
    bool RunNextAction(QWidget* modal, bool box)
    {
        if (m_answers.empty()) return false;
        Answer& next = m_answers.front();
        Action* action = std::holds_alternative<AnyModal>(next) ? &std::get<AnyModal>(next).action
                                                                : (box ? nullptr : std::get_if<Action>(&next));
        if (!action) return false;
        QTimer::singleShot(0, modal, [modal, run = std::move(*action)] { run(modal); });
        m_answers.pop_front();
        return true;
    }

    void CloseUnexpected(QWidget& modal)
    {
        m_texts.push_back("unexpected " + modal.windowTitle().toStdString());
        modal.close();
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    std::vector<QPointer<QWidget>> m_answered;
    std::vector<ModalSeen> m_seen;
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
