// korvane's run for what the customisation keeps across a restart, run from a temporary program
// folder. It opens a channel window of the first device, then, by PROBE_STEP:
//   customize  gives the channel's save command Ctrl+Shift+S and takes 关闭 off the channel
//              toolbar, both through the customise dialog;
//   check      exits 3 when 关闭 is back on the channel toolbar and 4 when Ctrl+Shift+S in the
//              channel window opens no save dialog.
// Each step ends by closing the main window, as the close box does.
#include "ChannelMessages.h"
#include "ChildFrame.h"
#include "DlgCustomize.h"
#include "KorvaneApp.h"
#include "MainFrame.h"
#include "ProbeSteps.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using probe::KitDialog;
using probe::OpenChannel;
using testsupport::WhenModal;

constexpr int kCloseIndex = 4;  // 关闭 on the channel toolbar
constexpr int kSaveDialogLimitMs = 20000;
const QKeyCombination kCtrlShiftS(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S);

int outcome = 0;

void Customize(CMainFrame& frame)
{
    WhenModal([](QWidget* modal) {
        if (auto* dialog = KitDialog<CDlgCustomize>(modal)) {
            korvane::CCustomizeKeyboardPage& keys = dialog->KeyboardPage();
            auto* categories = keys.GetDlgItemAs<QComboBox>(IDC_KEY_CATEGORIES);
            categories->setCurrentIndex(categories->count() - 1);  // all commands
            keys.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KEY_CATEGORIES, CBN_SELCHANGE));
            auto* commands = keys.GetDlgItemAs<QListWidget>(IDC_KEY_COMMANDS);
            for (int row = 0; row < commands->count(); ++row)
                if (commands->item(row)->data(Qt::UserRole).toUInt() == ID_CHANNEL_SAVE) commands->setCurrentRow(row);
            QTest::keyClick(keys.GetDlgItem(IDC_KEY_NEW), kCtrlShiftS.key(), kCtrlShiftS.keyboardModifiers());
            keys.GetDlgItemAs<QAbstractButton>(IDC_KEY_ASSIGN)->click();

            korvane::CCustomizeCommandsPage& buttons = dialog->CommandsPage();
            buttons.SelectToolBar(1);
            auto* contents = buttons.GetDlgItemAs<QTreeWidget>(IDC_TOOLBAR_CONTENTS);
            contents->setCurrentItem(contents->topLevelItem(kCloseIndex));
            buttons.GetDlgItemAs<QAbstractButton>(IDC_TOOLBAR_REMOVE)->click();
        }
        modal->close();
    });
    frame.OnCommand(korvane::ID_CUSTOMIZE);
    frame.GetMainWindow()->close();
}

void Check(CMainFrame& frame)
{
    CChildFrame* channel = frame.GetActiveChildFrame();
    const std::vector<UINT> buttons = channel ? channel->GetToolBar(0).Buttons() : std::vector<UINT>{ID_CHANNEL_CLOSE};
    if (std::find(buttons.begin(), buttons.end(), ID_CHANNEL_CLOSE) != buttons.end()) outcome = 3;
    QMainWindow* window = frame.GetMainWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    outcome = outcome ? outcome : 4;
    WhenModal([window](QWidget* modal) {
        if (qobject_cast<QFileDialog*>(modal) && outcome == 4) outcome = 0;
        modal->close();
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    QTimer::singleShot(kSaveDialogLimitMs, window, [window] { window->close(); });
    if (channel) {
        QWidget* list = channel->GetActiveView()->m_list.GetWidget();
        list->setFocus();
        QTest::keyClick(list, kCtrlShiftS.key(), kCtrlShiftS.keyboardModifiers());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* step = std::getenv("PROBE_STEP");
    const bool customize = step && std::string(step) == "customize";
    const int code = RunKorvane(argc, argv, [customize](CKorvaneApp& app) {
        QTimer::singleShot(0, [&app, customize] {
            CMainFrame& frame = *app.GetMainFrame();
            OpenChannel(frame);
            if (customize) {
                Customize(frame);
            } else {
                Check(frame);
            }
        });
    });
    return code != 0 ? code : outcome;
}
