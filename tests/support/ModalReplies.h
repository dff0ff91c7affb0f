// Replies to the modal widgets of a widget test in turn (file dialogs with a file name and a
// filter, message boxes with a button) and notes what each one showed: its kind, text and title.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct ModalSeen {
    std::string kind;  // "files" or "box"
    std::string text;  // the box's text, the file dialog's folder
    std::string title;
};

// Answers the modal widgets that come up while it lives, one reply each, in turn: a file dialog
// with the reply's file name (cancelled when it has none) in the reply's filter, a message box
// with its button.
class ModalReplies {
public:
    struct Reply {
        std::string fileName;
        QMessageBox::StandardButton button = QMessageBox::Ok;
        int filter = -1;  // the index of the file dialog's filter to pick; -1 keeps the one shown
    };

    // One default reply (clang refuses a default argument that builds a Reply in this class).
    ModalReplies() : ModalReplies(std::vector<Reply>(1)) {}
    explicit ModalReplies(std::vector<Reply> replies) : state_(std::make_shared<State>())
    {
        state_->replies.assign(replies.begin(), replies.end());
        Poll(state_);
    }
    ~ModalReplies() { state_->alive = false; }
    ModalReplies(const ModalReplies&) = delete;
    ModalReplies& operator=(const ModalReplies&) = delete;

    const std::vector<ModalSeen>& seen() const { return state_->seen; }

private:
    struct State {
        bool alive = true;
        std::deque<Reply> replies;
        std::vector<ModalSeen> seen;
        QPointer<QWidget> last;
    };

    static void Poll(std::shared_ptr<State> state)
    {
        QTimer::singleShot(5, [state] {
            if (!state->alive) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != state->last && !state->replies.empty()) {
                state->last = modal;
                const Reply reply = state->replies.front();
                state->replies.pop_front();
                Handle(*state, modal, reply);
            }
            Poll(state);
        });
    }

    static void Handle(State& state, QWidget* modal, const Reply& reply)
    {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            state.seen.push_back({"files", files->directory().absolutePath().toStdString(), files->windowTitle().toStdString()});
            if (reply.fileName.empty()) {
                files->reject();
                return;
            }
            if (reply.filter >= 0) files->selectNameFilter(files->nameFilters().value(reply.filter));
            files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(reply.fileName));
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            state.seen.push_back({"box", box->text().toStdString(), box->windowTitle().toStdString()});
            if (QAbstractButton* button = box->button(reply.button)) button->click();
            else box->reject();
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace testsupport
