// The command bars on the offscreen platform: the toolbars' context menu, the customise dialog's
// pages in both languages, what each page changes in the open windows, the keys and F6.
#include "ShellFixture.h"

#include "ChannelMessages.h"
#include "DlgCustomize.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

namespace {

using korvane::CCommandBar;
using shelltest::ShellTest;

// Device list handed to Start; channel windows are then opened by index from the program it
// starts.
constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";
constexpr int kMainBar = 0;
constexpr int kChannelBar = 1;
constexpr int kViewBar = 2;
// Expected channel toolbar entries in order. The zeros count as entries: the contents tree shows
// one item fewer than this size after a single removal. Index 4 is the entry the tests remove as
// 关闭.
const std::vector<UINT> kChannelBarButtons = {32887, 0, 32888, 32889, 32890, 0, 32891, 32902, 32892, 0, 139};

// Runs action on the next message box that comes up over the dialog already open.
void WhenMessageBox(std::function<void(QMessageBox*)> action)
{
    // The second lambda only admits QMessageBox modals, so the customise dialog that is already
    // open is passed over, and the static_cast relies on that filter.
    testsupport::WhenModal([action](QWidget* box) { action(static_cast<QMessageBox*>(box)); },
                           [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
}

// Answers the next message box with button, keeping its text.
void AnswerBox(QMessageBox::StandardButton button, std::string& text)
{
    // text is captured by reference, so the box must come up while the caller's string still
    // exists. It is read before the click because the click closes the box.
    WhenMessageBox([button, &text](QMessageBox* box) {
        text = box->text().toStdString();
        // Clicking the standard button answers the box the way a user would, which lets the code
        // that raised it go on with that answer.
        box->button(button)->click();
    });
}

QAbstractButton* Button(kit::CDialog& page, UINT id)
{
    // Dialog item ids are declared as UINT, but GetDlgItemAs takes an int.
    return page.GetDlgItemAs<QAbstractButton>(static_cast<int>(id));
}

// Selects the row of list whose item carries id, as a click would.
void SelectCommand(QListWidget* list, UINT id)
{
    // If no row carries id, the selection stays as it was; if several do, the last one ends up
    // selected.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toUInt() == id) list->setCurrentRow(row);
}

std::vector<std::string> Texts(const QList<QAction*>& actions)
{
    std::vector<std::string> texts;
    // Separators have no text, so they are skipped and the expected lists name only real entries.
    for (const QAction* action : actions)
        if (!action->isSeparator()) texts.push_back(action->text().toStdString());
    return texts;
}

std::vector<std::string> Rows(const QListWidget* list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list->count(); ++row) rows.push_back(list->item(row)->text().toStdString());
    return rows;
}

// Fixture for the customise tests. Tests that need a channel window call StartWithChannel first,
// and Channel, Bar and channel are only usable after that.
class CustomizeTest : public ShellTest {
protected:
    void TearDown() override
    {
        // The base teardown runs first while the test's language is still in force. Clearing the
        // resource manager afterwards stops an English.xml set by one test from reaching the next.
        ShellTest::TearDown();
        kit::SetResourceManager(nullptr);
    }

    // The program with one channel window open, its main window shown and active.
    void StartWithChannel()
    {
        Start(kPair);
        channel = OpenChannel(0);
        ASSERT_NE(channel, nullptr);
        // Keys sent later must reach the main window, so it is made active before any test step
        // runs.
        ActivateMainWindow();
    }

    // The offscreen platform gives the main window back no activation of its own once a modal
    // dialog has gone, as a window manager would.
    void ActivateMainWindow()
    {
        QMainWindow* window = MainFrame().GetMainWindow();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Fails the test if pumping events never makes the window active.
        ASSERT_TRUE(testsupport::PumpUntil([window] { return window->isActiveWindow(); }));
    }

    // Dereferences channel without a check, so it is only valid after StartWithChannel has
    // asserted the window opened.
    CChildFrame& Channel() { return *channel->GetFrame(); }

    const CCommandBar& Bar(int index)
    {
        // kMainBar maps to the main frame's toolbar, kChannelBar to the channel window's toolbar
        // 0, and any other index, such as kViewBar, to its toolbar 1.
        return index == kMainBar ? MainFrame().GetToolBar() : Channel().GetToolBar(index == kChannelBar ? 0 : 1);
    }

    // Command 35001 with steps run on its dialog, which is then closed.
    void Customize(const std::function<void(CDlgCustomize&)>& steps)
    {
        // The handler is registered before OnCommand because OnCommand runs the dialog modally and
        // only returns once it closes, so the steps run from inside that call.
        bool ran = false;
        testsupport::WhenModal([&](QWidget* modal) {
            // The destructor closes the dialog even when an ASSERT in steps returns early. Without
            // it the modal loop would never end and OnCommand would never return.
            struct Closer {
                QWidget* modal;
                ~Closer() { modal->close(); }
            } closer{modal};
            auto* dialog = dynamic_cast<CDlgCustomize*>(kit::CWnd::FromWidget(modal));
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(modal->isModal());
            steps(*dialog);
            // ran is only set when steps returned without a fatal failure, so the EXPECT below
            // catches both a handler that never ran and one that stopped part way.
            ran = true;
        });
        MainFrame().OnCommand(korvane::ID_CUSTOMIZE);
        EXPECT_TRUE(ran);
        // The offscreen platform does not hand activation back after the dialog goes, so the main
        // window is activated again for later key presses.
        ActivateMainWindow();
    }

    // Presses key in the keyboard page's key field and assigns it to command.
    void AssignKey(CDlgCustomize& dialog, UINT command, QKeyCombination key)
    {
        korvane::CCustomizeKeyboardPage& page = dialog.KeyboardPage();
        // The category is found by its resource text, so the lookup works in whichever language is
        // in force.
        page.GetDlgItemAs<QComboBox>(IDC_KEY_CATEGORIES)->setCurrentIndex(AllCommandsIndex(page));
        // The selection change is sent explicitly so the page's handling of it runs and the
        // command list is filled before a command is picked.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KEY_CATEGORIES, CBN_SELCHANGE));
        SelectCommand(page.GetDlgItemAs<QListWidget>(IDC_KEY_COMMANDS), command);
        // A key click in the new-key field records the combination that Assign then takes.
        QTest::keyClick(page.GetDlgItem(IDC_KEY_NEW), key.key(), key.keyboardModifiers());
        Button(page, IDC_KEY_ASSIGN)->click();
    }

    static int AllCommandsIndex(korvane::CCustomizeKeyboardPage& page)
    {
        // Returns -1 when no category carries the loaded text.
        return page.GetDlgItemAs<QComboBox>(IDC_KEY_CATEGORIES)->findText(name_share::LoadResText(IDS_ALL_COMMANDS));
    }

    // Document of channel window 0; null until StartWithChannel.
    CKorvaneDoc* channel = nullptr;
};

struct MenuCase {
    const char* name;
    // Index of the toolbar whose menu is opened: kMainBar, kChannelBar or kViewBar.
    int bar;
    std::vector<std::string> entries;
};

class ToolBarMenuTest : public CustomizeTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(ToolBarMenuTest, ListsTheWindowsToolbarsAndEndsWithTheCustomiseEntryThatOpensTheDialog)
{
    StartWithChannel();
    QToolBar* bar = Bar(GetParam().bar).GetToolBar();
    // The context-menu signal is emitted directly instead of a right click, and the menu shows up
    // as the active popup widget.
    emit bar->customContextMenuRequested(QPoint(4, 4));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu->actions()), GetParam().entries);
    // Every action except the last two is a toolbar entry, and each must be checked and disabled.
    for (QAction* toolBar : menu->actions().mid(0, menu->actions().size() - 2)) {
        EXPECT_TRUE(toolBar->isChecked());
        EXPECT_FALSE(toolBar->isEnabled());  // toolbars cannot be closed
    }
    bool opened = false;
    testsupport::WhenModal([&opened](QWidget* modal) {
        auto* dialog = dynamic_cast<CDlgCustomize*>(kit::CWnd::FromWidget(modal));
        opened = dialog != nullptr;
        modal->close();
    });
    // The dialog may only come up after trigger returns, so the flag is awaited by pumping events.
    menu->actions().back()->trigger();
    ASSERT_TRUE(testsupport::PumpUntil([&opened] { return opened; }));
}

// With the built-in texts, the main window's menu lists its one toolbar, and a channel window's
// menu lists its two toolbars whichever of them was clicked.
INSTANTIATE_TEST_SUITE_P(Bars, ToolBarMenuTest,
                         testing::Values(MenuCase{"main", kMainBar, {"Standard", "自定义..."}},
                                         MenuCase{"channel", kChannelBar, {"工具栏", "视图", "自定义..."}},
                                         MenuCase{"view", kViewBar, {"工具栏", "视图", "自定义..."}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomizeTest, TheToolbarsOfTheMenuAreNamedInTheLanguageSwitchedTo)
{
    StartWithChannel();
    // The language switches after start-up, so OnLanguageChanged must re-read the texts before the
    // menu is built. TearDown clears this manager.
    ASSERT_TRUE(
        kit::SetResourceManager(new CXTPResourceManagerXMLEx(std::string(KORVANE_APP_DIR) + "/language/English.xml")));
    MainFrame().OnLanguageChanged();
    emit Bar(kViewBar).GetToolBar()->customContextMenuRequested(QPoint(4, 4));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu->actions()), (std::vector<std::string>{"Toolbar", "View", "Customize..."}));
    menu->close();
}

// The texts a user sees on the three pages in one language.
struct PageTexts {
    const char* name;
    // A language file makes the program start with its texts, because it is set before Start.
    const char* languageFile;  // nullptr: the built-in texts
    std::vector<std::string> tabs;
    std::vector<std::string> categories;
    std::string addButton;
    std::string assignButton;
    std::string largeIcons;
};

class PagesTest : public CustomizeTest, public testing::WithParamInterface<PageTexts> {};

TEST_P(PagesTest, ShowEveryPageInTheLanguageInForce)
{
    if (const char* file = GetParam().languageFile) {
        ASSERT_TRUE(
            kit::SetResourceManager(new CXTPResourceManagerXMLEx(std::string(KORVANE_APP_DIR) + "/language/" + file)));
    }
    StartWithChannel();
    Customize([](CDlgCustomize& dialog) {
        auto* tabs = dialog.GetDlgItemAs<QTabWidget>(IDC_CUSTOMIZE_PAGES);
        // kPageCount pages are expected. The fatal assert stops the remaining checks if a page is
        // missing, and the closer still shuts the dialog.
        ASSERT_EQ(tabs->count(), CDlgCustomize::kPageCount);
        std::vector<std::string> titles;
        for (int i = 0; i < tabs->count(); ++i) {
            // Each page is made current before its visibility is checked, since only the current
            // tab's widget is shown.
            tabs->setCurrentIndex(i);
            EXPECT_TRUE(tabs->widget(i)->isVisible());
            titles.push_back(tabs->tabText(i).toStdString());
        }
        EXPECT_EQ(titles, GetParam().tabs);
        // Categories are read from the commands page whichever tab is current at that moment.
        EXPECT_EQ(Rows(dialog.CommandsPage().GetDlgItemAs<QListWidget>(IDC_COMMAND_CATEGORIES)), GetParam().categories);
        EXPECT_EQ(Button(dialog.CommandsPage(), IDC_TOOLBAR_ADD)->text().toStdString(), GetParam().addButton);
        EXPECT_EQ(Button(dialog.KeyboardPage(), IDC_KEY_ASSIGN)->text().toStdString(), GetParam().assignButton);
        EXPECT_EQ(Button(dialog.OptionsPage(), IDC_OPTION_LARGE_ICONS)->text().toStdString(), GetParam().largeIcons);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, PagesTest,
                         testing::Values(PageTexts{"chinese",
                                                   nullptr,
                                                   {"命令", "键盘", "选项"},
                                                   {"Standard", "工具栏", "视图", "设备操作", "接收时间标识",
                                                    "内置菜单", "所有命令", "新菜单"},
                                                   "添加 →",
                                                   "分配",
                                                   "大图标"},
                                         PageTexts{"english",
                                                   "English.xml",
                                                   {"Commands", "Keyboard", "Options"},
                                                   {"Standard", "Toolbar", "View", "Device", "Time Stamp",
                                                    "Built-in Menus", "All Commands", "New Menu"},
                                                   "Add →",
                                                   "Assign",
                                                   "Large icons"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomizeTest, AButtonRemovedFromTheChannelToolbarLeavesEveryChannelWindowAndResetBringsTheButtonsBackInOrder)
{
    StartWithChannel();
    // This window is opened before the change, so the removal must reach windows that already
    // exist.
    CKorvaneDoc* second = OpenChannel(1);
    Customize([](CDlgCustomize& dialog) {
        korvane::CCustomizeCommandsPage& page = dialog.CommandsPage();
        page.SelectToolBar(kChannelBar);
        auto* contents = page.GetDlgItemAs<QTreeWidget>(IDC_TOOLBAR_CONTENTS);
        contents->setCurrentItem(contents->topLevelItem(4));  // 关闭
        Button(page, IDC_TOOLBAR_REMOVE)->click();
        // The tree drops by one entry at once, before the dialog closes.
        EXPECT_EQ(contents->topLevelItemCount(), static_cast<int>(kChannelBarButtons.size()) - 1);
    });
    std::vector<UINT> without = kChannelBarButtons;
    without.erase(without.begin() + 4);
    EXPECT_EQ(Bar(kChannelBar).Buttons(), without);
    EXPECT_EQ(second->GetFrame()->GetToolBar(0).Buttons(), without);
    // OpenChannel(0) opens a new window, so the removal must also carry over to windows created
    // later.
    EXPECT_EQ(OpenChannel(0)->GetFrame()->GetToolBar(0).Buttons(), without);  // a window opened later

    std::string question;
    Customize([&question](CDlgCustomize& dialog) {
        korvane::CCustomizeCommandsPage& page = dialog.CommandsPage();
        page.SelectToolBar(kChannelBar);
        // Reset asks for confirmation while the click is still being handled, so the answer has to
        // be registered before the click.
        AnswerBox(QMessageBox::Yes, question);
        Button(page, IDC_TOOLBAR_RESET)->click();
    });
    // The confirmation question names the toolbar being reset.
    EXPECT_NE(question.find("工具栏"), std::string::npos);
    EXPECT_EQ(Bar(kChannelBar).Buttons(), kChannelBarButtons);
    EXPECT_EQ(second->GetFrame()->GetToolBar(0).Buttons(), kChannelBarButtons);
}

TEST_F(CustomizeTest, ANewMenuOnTheViewToolbarTakesCommandsOfTheChannelWindowOnly)
{
    StartWithChannel();
    Customize([](CDlgCustomize& dialog) {
        korvane::CCustomizeCommandsPage& page = dialog.CommandsPage();
        auto* categories = page.GetDlgItemAs<QListWidget>(IDC_COMMAND_CATEGORIES);
        auto* commands = page.GetDlgItemAs<QListWidget>(IDC_COMMAND_LIST);
        auto* contents = page.GetDlgItemAs<QTreeWidget>(IDC_TOOLBAR_CONTENTS);
        page.SelectToolBar(kViewBar);
        // The last category is 新菜单; adding its first command appends a menu to the view toolbar as
        // tenth entry (index 9).
        categories->setCurrentRow(categories->count() - 1);  // 新菜单
        commands->setCurrentRow(0);
        Button(page, IDC_TOOLBAR_ADD)->click();
        ASSERT_EQ(contents->topLevelItemCount(), 10);
        EXPECT_EQ(contents->currentItem()->text(0).toStdString(), "新菜单");

        categories->setCurrentRow(0);  // Standard: the main window's commands
        SelectCommand(commands, ID_DISPLAY_COUNT);
        EXPECT_FALSE(Button(page, IDC_TOOLBAR_ADD)->isEnabled());
        // Standard holds main-window commands. The Add button is disabled for them, and AddCommand
        // refuses them too.
        EXPECT_FALSE(page.AddCommand(ID_DISPLAY_COUNT));

        categories->setCurrentRow(3);  // 设备操作
        SelectCommand(commands, ID_CHANNEL_DEVICE_INFO);
        ASSERT_TRUE(Button(page, IDC_TOOLBAR_ADD)->isEnabled());
        Button(page, IDC_TOOLBAR_ADD)->click();
        // A command added while the new menu is current goes inside it as a child, not onto the
        // toolbar.
        EXPECT_EQ(contents->topLevelItem(9)->childCount(), 1);
        // A second add of the same command is refused once it is in the menu.
        EXPECT_FALSE(page.AddCommand(ID_CHANNEL_DEVICE_INFO));  // once in a menu

        contents->topLevelItem(9)->setText(0, "  Device  ");  // renamed in place
        // The rename is applied after event handling, with surrounding spaces trimmed: "  Device
        // " becomes "Device".
        ASSERT_TRUE(testsupport::PumpUntil([contents] { return contents->topLevelItem(9)->text(0) == "Device"; }));
        // A blank name is refused, and the item goes back to the previous name.
        contents->topLevelItem(9)->setText(0, " ");  // no name: the old one stays
        ASSERT_TRUE(testsupport::PumpUntil([contents] { return contents->topLevelItem(9)->text(0) == "Device"; }));
    });
    QToolBar* bar = Bar(kViewBar).GetToolBar();
    // Action 9 on the toolbar is the new menu's button. It carries the renamed text and a menu
    // holding the one added command.
    auto* menuButton = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().at(9)));
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->text().toStdString(), "Device");
    ASSERT_EQ(menuButton->menu()->actions().size(), 1);
    EXPECT_EQ(menuButton->menu()->actions().front()->text().toStdString(), "设备信息");
}

TEST_F(CustomizeTest, CtrlShiftSAssignedToSaveOpensTheSaveDialogOfTheChannelWindow)
{
    StartWithChannel();
    Customize([this](CDlgCustomize& dialog) {
        AssignKey(dialog, ID_CHANNEL_SAVE, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
        const auto* keys = dialog.KeyboardPage().GetDlgItemAs<QListWidget>(IDC_KEY_CURRENT);
        EXPECT_EQ(Rows(keys), std::vector<std::string>{"Ctrl+Shift+S"});
    });
    bool saveDialog = false;
    // Registered before the key press because the save dialog opens modally during the press. The
    // flag is only set for a QFileDialog.
    testsupport::WhenModal([&saveDialog](QWidget* modal) {
        saveDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
        modal->close();
    });
    QWidget* list = Channel().GetActiveView()->m_list.GetWidget();
    // The key goes to the channel's frame list, so the shortcut has to work inside the channel
    // window.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(testsupport::PumpUntil([&saveDialog] { return saveDialog; }));
}

struct RefusedKey {
    const char* name;
    QKeyCombination key;
    const char* message;
};

class RefusedKeyTest : public CustomizeTest, public testing::WithParamInterface<RefusedKey> {};

TEST_P(RefusedKeyTest, IsNotAssignedAndSaysWhy)
{
    StartWithChannel();
    std::string text;
    Customize([&](CDlgCustomize& dialog) {
        AnswerBox(QMessageBox::Ok, text);
        AssignKey(dialog, ID_CHANNEL_SAVE, GetParam().key);
    });
    // The message box text has to contain the reason, and on failure the whole text is printed.
    EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
    // A refused key leaves the shortcut table equal to its defaults.
    EXPECT_EQ(MainFrame().GetCommandBars().shortcuts, MainFrame().GetCommandBars().DefaultShortcuts());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeyTest,
    testing::Values(RefusedKey{"ctrl_alone", QKeyCombination(Qt::ControlModifier, Qt::Key_Control), "“Ctrl”只是修饰键"},
                    RefusedKey{"alt_f4", QKeyCombination(Qt::AltModifier, Qt::Key_F4), "“Alt+F4”由桌面或 Qt 保留"},
                    RefusedKey{"tab", QKeyCombination(Qt::Key_Tab), "“Tab”由桌面或 Qt 保留"},
                    RefusedKey{"escape", QKeyCombination(Qt::Key_Escape), "“Esc”由桌面或 Qt 保留"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CustomizeTest, AKeyInUseNamesItsCommandAndMovesOnlyWhenTheUserAgrees)
{
    StartWithChannel();
    const QKeyCombination f6(Qt::Key_F6);
    // No comes first: it keeps F6 on 下一窗格, so the Yes round sees the same question before the key
    // moves to save.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        std::string question;
        std::string owner;
        Customize([&](CDlgCustomize& dialog) {
            AnswerBox(answer, question);
            AssignKey(dialog, ID_CHANNEL_SAVE, f6);
            owner = dialog.KeyboardPage().GetDlgItemText(IDC_KEY_OWNER);
        });
        EXPECT_NE(question.find("“F6”已分配给“下一窗格”"), std::string::npos) << question;
        // The owner field shows whoever holds F6 after the answer.
        EXPECT_EQ(owner, answer == QMessageBox::Yes ? "保存" : "下一窗格");
        EXPECT_EQ(MainFrame().GetCommandBars().shortcuts.CommandOf(f6),
                  answer == QMessageBox::Yes ? ID_CHANNEL_SAVE : korvane::ID_NEXT_PANE);
    }
    std::string question;
    Customize([&question](CDlgCustomize& dialog) {
        AnswerBox(QMessageBox::Yes, question);
        // Reset-all asks for confirmation too. With Yes, F6 returns to the next-pane command.
        Button(dialog.KeyboardPage(), IDC_KEY_RESET_ALL)->click();
    });
    EXPECT_EQ(MainFrame().GetCommandBars().shortcuts.CommandOf(f6), korvane::ID_NEXT_PANE);
}

// The tool tip a button shows when the pointer rests on it; empty when it shows none (the tip
// shown before stays).
std::string ShownToolTip(QToolBar* bar, UINT command, const CCommandBar& commandBar)
{
    // A marker tip "-" is shown first and then a tool-tip help event is sent. If the button shows
    // a tip of its own the text changes; otherwise the marker stays and an empty string comes
    // back. A real tip reading "-" would also give an empty result.
    QWidget* button = bar->widgetForAction(commandBar.FindAction(command));
    const QString before = QStringLiteral("-");
    QToolTip::showText(button->mapToGlobal(QPoint(2, 2)), before, button);
    QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &rest);
    return QToolTip::text() == before ? std::string() : QToolTip::text().toStdString();
}

TEST_F(CustomizeTest, OptionsApplyToEveryToolbarAtOnce)
{
    StartWithChannel();
    // The key is assigned directly and applied, skipping the dialog, so the tip starts out with
    // the key in it.
    MainFrame().GetCommandBars().shortcuts.Assign(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S),
                                                  ID_CHANNEL_SAVE);
    MainFrame().ApplyCommandBars();
    QToolBar* channelBar = Bar(kChannelBar).GetToolBar();
    EXPECT_EQ(ShownToolTip(channelBar, ID_CHANNEL_SAVE, Bar(kChannelBar)), "保存 (Ctrl+Shift+S)");
    Customize([&](CDlgCustomize& dialog) {
        korvane::CCustomizeOptionsPage& page = dialog.OptionsPage();
        // Turning off keys in tips takes effect while the dialog is still open.
        Button(page, IDC_OPTION_TOOLTIP_KEYS)->click();
        EXPECT_EQ(ShownToolTip(channelBar, ID_CHANNEL_SAVE, Bar(kChannelBar)), "保存");
        Button(page, IDC_OPTION_TOOLTIPS)->click();
        // With tips off, the keys-in-tips option is disabled and no tip is shown.
        EXPECT_FALSE(Button(page, IDC_OPTION_TOOLTIP_KEYS)->isEnabled());
        EXPECT_EQ(ShownToolTip(channelBar, ID_CHANNEL_SAVE, Bar(kChannelBar)), "");
        Button(page, IDC_OPTION_LARGE_ICONS)->click();
        // Large icons reach all three toolbars at once, both the main window's and the channel
        // window's.
        for (const int bar : {kMainBar, kChannelBar, kViewBar})
            EXPECT_EQ(Bar(bar).GetToolBar()->iconSize(),
                      QSize(CCommandBar::kLargeIconSize, CCommandBar::kLargeIconSize));
    });
    // The stored options match the clicks: the two tip options off and large icons on.
    EXPECT_EQ(MainFrame().GetCommandBars().options, (korvane::CommandBarOptions{false, false, true}));
}

TEST_F(CustomizeTest, F6MovesTheFocusFromTheFrameListToTheSendPaneShownAndBack)
{
    StartWithChannel();
    QWidget* list = Channel().GetActiveView()->m_list.GetWidget();
    list->setFocus();
    ASSERT_TRUE(testsupport::PumpUntil([list] { return list->hasFocus(); }));
    // F6 is sent to whatever has focus, so each press starts from where the previous one left it.
    const auto pressF6 = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6); };
    const auto focusIn = [](const kit::CDialog& pane) {
        // The predicate holds pane by reference, so the pane has to outlive the PumpUntil call.
        return [&pane] { return pane.GetWidget()->isAncestorOf(QApplication::focusWidget()); };
    };
    pressF6();
    // From the frame list, F6 goes to the base send pane, the one shown at start.
    EXPECT_TRUE(testsupport::PumpUntil(focusIn(Channel().m_dlgSendBase)));
    pressF6();
    EXPECT_TRUE(testsupport::PumpUntil([list] { return list->hasFocus(); }));

    Channel().GetPane(1)->raise();  // the advanced pane's tab
    list->setFocus();
    pressF6();
    // Once the advanced pane is raised, F6 from the list goes to it instead, so F6 picks the send
    // pane that is shown.
    EXPECT_TRUE(testsupport::PumpUntil(focusIn(Channel().m_dlgSendAdv)));
}

// The window as painted now.
QImage Painted(QWidget* widget)
{
    // Pending events are handled first so that focus changes are painted before the grab.
    testsupport::Pump();
    return widget->grab().toImage();
}

// From the frame list F6 goes to the send pane and back; each time the control the focus
// reaches is painted otherwise than once the focus has left it.
TEST_F(CustomizeTest, F6ShowsTheFocusMarkWhereItLands)
{
    StartWithChannel();
    QWidget* list = Channel().GetActiveView()->m_list.GetWidget();
    list->setFocus();
    ASSERT_TRUE(testsupport::PumpUntil([list] { return list->hasFocus(); }));
    const auto pressF6 = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6); };

    pressF6();
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return Channel().m_dlgSendBase.GetWidget()->isAncestorOf(QApplication::focusWidget()); }));
    QWidget* control = QApplication::focusWidget();
    // The control is painted while it has focus and again after F6 has moved the focus back to the
    // list; the two images must differ.
    const QImage controlFocused = Painted(control);
    pressF6();
    ASSERT_TRUE(testsupport::PumpUntil([list] { return list->hasFocus(); }));
    EXPECT_NE(Painted(control), controlFocused) << "the send pane's control shows no focus mark";

    const QImage listFocused = Painted(list);
    pressF6();
    ASSERT_TRUE(testsupport::PumpUntil([control] { return control->hasFocus(); }));
    // The same check in the other direction: the list painted with focus must differ from the list
    // painted after F6 has taken the focus away.
    EXPECT_NE(Painted(list), listFocused) << "the frame list shows no focus mark";
}

}  // namespace
