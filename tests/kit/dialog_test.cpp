/*
 * Exercises the kit's Qt-based dialog layer, which builds widgets from Win32-style dialog
 * templates. Tests cover which widget each control class and style becomes, how dialog units map
 * to pixels, finding and relabelling controls by id, and radio groups. Others cover commands and
 * notifications reaching the dialog, and Enter, Escape and close in modal and modeless runs.
 * Self-deleting tool windows, resizing, window type by owner, per-dialog control factories and the
 * report list model are checked too. ProbeDialog records what reaches the dialog. Modal tests use
 * WhenModal to act once the dialog shows, then end the run so DoModal returns.
 */
#include "kit/dialog.h"
#include "kit/report_model.h"

#include "DialogTemplates.h"
#include "QtApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using testsupport::Control;
using testsupport::kChild;
using testsupport::kPopup;
using testsupport::Template;
using testsupport::WhenModal;

// Records the commands that reach the dialog.
class ProbeDialog : public kit::CDialog {
public:
    // Records the id and still passes it to the base class, so the base behaviour for that command
    // still applies.
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return kit::CDialog::OnCommand(id);
    }
    // Records every notification and reports it handled, without calling the base.
    BOOL OnNotify(UINT id, UINT code) override
    {
        notifications.push_back({id, code});
        return TRUE;
    }
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, UINT>> notifications;
};

// A template item and a predicate that the widget built from it must satisfy.
struct ClassCase {
    const char* name;
    kit::DLGITEMTEMPLATEINFO item;
    std::function<bool(QWidget*)> check;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class ControlClassTest : public testing::TestWithParam<ClassCase> {};

// Each case is one control in a child template. check receives the widget found by that control's
// id.
TEST_P(ControlClassTest, BuildsTheMatchingWidget)
{
    testsupport::App();
    const auto t = Template({GetParam().item}, kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    QWidget* control = dialog.GetDlgItem(GetParam().item.id);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(GetParam().check(control)) << control->metaObject()->className();
}

// Builds a check that the widget is a T and that, cast to T, it passes more. The default more
// accepts any T.
template <typename T>
std::function<bool(QWidget*)> Is(std::function<bool(T*)> more = [](T*) { return true; })
{
    return [more](QWidget* w) {
        auto* typed = qobject_cast<T*>(w);
        return typed && more(typed);
    };
}

// Styles are the Win32 control styles. For STATIC, 2 is right-aligned, 3 an icon and 8 a gray
// frame. For BUTTON, 1 is default push, 3 auto check, 9 auto radio and 7 group box. For EDIT, 0x20
// is password, 0x800 read-only, 0x2000 number and 0x4 multi-line. For COMBOBOX, 2 is drop-down and
// 3 drop list. Class names match regardless of case, '&' is dropped from captions, and an unknown
// class becomes a text label.
INSTANTIATE_TEST_SUITE_P(
    Classes, ControlClassTest,
    testing::Values(
        ClassCase{"static_text", Control("STATIC", 10, 0, "&Name"), Is<QLabel>([](QLabel* l) { return l->text() == "Name"; })},
        ClassCase{"static_right", Control("static", 10, 2, "x"),
                  Is<QLabel>([](QLabel* l) { return (l->alignment() & Qt::AlignRight) != 0; })},
        ClassCase{"static_icon", Control("STATIC", 10, 3), Is<QLabel>([](QLabel* l) { return !l->pixmap().isNull(); })},
        ClassCase{"static_gray_frame", Control("STATIC", 10, 8), Is<QFrame>([](QFrame* f) { return !qobject_cast<QLabel*>(f); })},
        ClassCase{"push", Control("BUTTON", 10, 0, "Go"),
                  Is<QPushButton>([](QPushButton* b) { return b->text() == "Go" && !b->isDefault(); })},
        ClassCase{"default_push", Control("BUTTON", 10, 1), Is<QPushButton>([](QPushButton* b) { return b->isDefault(); })},
        ClassCase{"auto_check", Control("BUTTON", 10, 3), Is<QCheckBox>()},
        ClassCase{"auto_radio", Control("BUTTON", 10, 9), Is<QRadioButton>()},
        ClassCase{"group_box", Control("BUTTON", 10, 7, "Mode"), Is<QGroupBox>([](QGroupBox* g) { return g->title() == "Mode"; })},
        ClassCase{"edit", Control("EDIT", 10, 0, "12"), Is<QLineEdit>([](QLineEdit* e) { return e->text() == "12"; })},
        ClassCase{"edit_read_only_password", Control("EDIT", 10, 0x800 | 0x20),
                  Is<QLineEdit>([](QLineEdit* e) { return e->isReadOnly() && e->echoMode() == QLineEdit::Password; })},
        ClassCase{"edit_number", Control("EDIT", 10, 0x2000), Is<QLineEdit>([](QLineEdit* e) { return e->validator(); })},
        ClassCase{"edit_multi_line", Control("EDIT", 10, 0x4 | WS_VSCROLL), Is<QPlainTextEdit>()},
        ClassCase{"combo_drop_list", Control("COMBOBOX", 10, 3), Is<QComboBox>([](QComboBox* c) { return !c->isEditable(); })},
        ClassCase{"combo_drop_down", Control("COMBOBOX", 10, 2), Is<QComboBox>([](QComboBox* c) { return c->isEditable(); })},
        ClassCase{"list_box", Control("LISTBOX", 10, 0), Is<QListWidget>()},
        ClassCase{"report_view", Control("SysListView32", 10, 1 | 0x1000),
                  [](QWidget* w) { return qobject_cast<QTreeView*>(w) && kit::ReportModelOf(w); }},
        ClassCase{"up_down", Control("msctls_updown32", 10, 0x10 | 0x2), [](QWidget* w) { return w != nullptr; }},
        ClassCase{"progress", Control("msctls_progress32", 10, 0), Is<QProgressBar>()},
        ClassCase{"unknown_class_is_text", Control("NoSuchClass", 10, 3, "shown"),
                  Is<QLabel>([](QLabel* l) { return l->text() == "shown" && l->pixmap().isNull(); })}),
    [](const auto& info) { return info.param.name; });

class DialogTest : public testing::Test {
protected:
    // Makes sure the Qt application exists before any widget is built.
    void SetUp() override { testsupport::App(); }
};

TEST_F(DialogTest, DialogUnitsFollowTheTemplateFont)
{
    // The control sits at x 4, y 8 with size 40 by 16 in dialog units. Horizontal units are a
    // quarter of baseX and vertical ones an eighth of baseY, so it lands at (baseX, baseY) with
    // size 10·baseX by 2·baseY.
    const auto t = Template({Control("STATIC", 10, 0, "a", 4, 8, 40, 16)}, kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    const kit::DialogUnits units = kit::DialogUnitsFor(kit::DialogFont(t));
    ASSERT_GT(units.baseX, 2);
    ASSERT_GT(units.baseY, units.baseX);
    EXPECT_EQ(dialog.GetDlgItem(10)->geometry(), QRect(units.baseX, units.baseY, 10 * units.baseX, 2 * units.baseY));
    // The template's 200 by 120 gives 50·baseX by 15·baseY.
    EXPECT_EQ(dialog.GetWidget()->size(), QSize(50 * units.baseX, 15 * units.baseY));

    // Doubling the font size must grow both bases.
    auto larger = t;
    larger.fontSize = 16;
    const kit::DialogUnits bigger = kit::DialogUnitsFor(kit::DialogFont(larger));
    EXPECT_GT(bigger.baseX, units.baseX);
    EXPECT_GT(bigger.baseY, units.baseY);
}

TEST_F(DialogTest, ControlsAreFoundByIdFirstOneWinning)
{
    // Two controls share id 5. Lookups by id return the first, yet both are kept in template
    // order.
    const auto t = Template({Control("EDIT", 5, 0, "first"), Control("EDIT", 5, 0, "second"), Control("STATIC", 6, 0, "x")}, kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    EXPECT_EQ(dialog.GetDlgItemText(5), "first");
    // No control has id 7, so the lookup gives null.
    EXPECT_EQ(dialog.GetDlgItem(7), nullptr);
    dialog.SetDlgItemText(5, "changed");
    EXPECT_EQ(dialog.GetDlgItemText(5), "changed");
    ASSERT_EQ(dialog.GetControls().size(), 3u);
    EXPECT_EQ(dialog.GetControls()[1].item.caption, "second");
}

// A relabelled dialog sets each control's text by id, group boxes and labels included.
TEST_F(DialogTest, TextsOfEveryKindOfControlAreSetAndRead)
{
    const auto t = Template({Control("BUTTON", 10, 7, "Group"), Control("STATIC", 11, 0, "Label"),
                             Control("BUTTON", 12, 0, "Push"), Control("EDIT", 13, 0, "Edit")},
                            kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    for (const int id : {10, 11, 12, 13}) {
        const std::string text = "text " + std::to_string(id);
        dialog.SetDlgItemText(id, text);
        EXPECT_EQ(dialog.GetDlgItemText(id), text);
    }
    // For a group box, the text set by id is its title.
    EXPECT_EQ(dialog.GetDlgItemAs<QGroupBox>(10)->title(), "text 10");
}

TEST_F(DialogTest, StylesOfControlsAreHonoured)
{
    // Control always adds WS_VISIBLE, so it is removed afterwards to build a hidden control.
    auto hidden = Control("EDIT", 1, 0);
    hidden.style &= ~WS_VISIBLE;
    const auto t = Template({hidden, Control("EDIT", 2, WS_DISABLED), Control("EDIT", 3, WS_TABSTOP), Control("EDIT", 4, 0)}, kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    EXPECT_TRUE(dialog.GetDlgItem(1)->isHidden());
    EXPECT_FALSE(dialog.GetDlgItem(2)->isEnabled());
    // WS_TABSTOP gives focus by Tab as well as by click. Without it, the control takes focus only
    // by click.
    EXPECT_EQ(dialog.GetDlgItem(3)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(dialog.GetDlgItem(4)->focusPolicy(), Qt::ClickFocus);
}

TEST_F(DialogTest, RadioGroupsStartAtWsGroup)
{
    // 9 is the auto radio style. WS_GROUP on 11 and 13 starts two groups, 11 with 12 and 13 with
    // 14.
    const DWORD radio = 9 | WS_TABSTOP;
    const auto t = Template({Control("BUTTON", 11, radio | WS_GROUP), Control("BUTTON", 12, radio),
                             Control("BUTTON", 13, radio | WS_GROUP), Control("BUTTON", 14, radio)},
                            kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    dialog.GetDlgItemAs<QRadioButton>(11)->click();
    dialog.GetDlgItemAs<QRadioButton>(13)->click();
    dialog.GetDlgItemAs<QRadioButton>(12)->click();
    // Clicking 12 unchecks 11 in its own group but leaves 13 checked in the other.
    EXPECT_EQ(dialog.IsDlgButtonChecked(11), BST_UNCHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(12), BST_CHECKED);
    EXPECT_EQ(dialog.IsDlgButtonChecked(13), BST_CHECKED);
    // Each click also reached the dialog as a command carrying the button's id, in click order.
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{11, 13, 12}));
}

TEST_F(DialogTest, ControlNotificationsReachTheDialog)
{
    const auto t = Template({Control("EDIT", 20, 0), Control("COMBOBOX", 21, 3)}, kChild);
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    // Typing a character raises EN_CHANGE. Emitting activated stands for a choice in the combo and
    // raises CBN_SELCHANGE.
    QTest::keyClicks(dialog.GetDlgItem(20), "7");
    auto* combo = dialog.GetDlgItemAs<QComboBox>(21);
    combo->addItems({"a", "b"});
    emit combo->activated(1);
    EXPECT_NE(std::find(dialog.notifications.begin(), dialog.notifications.end(), std::make_pair(20u, UINT{EN_CHANGE})),
              dialog.notifications.end());
    EXPECT_NE(std::find(dialog.notifications.begin(), dialog.notifications.end(), std::make_pair(21u, UINT{CBN_SELCHANGE})),
              dialog.notifications.end());
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonsCommand)
{
    // A popup template run modally. Button 5 has the default style 1, while button 1 is a plain
    // button.
    const auto t = Template({Control("EDIT", 20, WS_TABSTOP), Control("BUTTON", 1, WS_TABSTOP, "OK"), Control("BUTTON", 5, 1 | WS_TABSTOP, "Apply")});
    ProbeDialog dialog;
    dialog.InitModalIndirect(&t);
    WhenModal([&](QWidget* modal) {
        dialog.GetDlgItem(20)->setFocus();
        // Enter in the edit sends the default button's id 5, not IDOK, and does not end the run.
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_EQ(dialog.GetDefID(), 5);
        // DoModal returns whatever EndDialog was given, here 42.
        dialog.EndDialog(42);
    });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.commands, std::vector<UINT>{5});
    // After the run the handle is gone.
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

// A dialog on which Enter does nothing, whatever has the focus.
class EnterIgnoringDialog : public ProbeDialog {
protected:
    // Overriding OnEnterKey takes Enter away from the default handling, on edits and buttons
    // alike.
    void OnEnterKey() override { ++enterKeys; }

public:
    int enterKeys = 0;
};

TEST_F(DialogTest, OverriddenEnterKeySendsNoCommand)
{
    const auto t = Template({Control("EDIT", 20, WS_TABSTOP), Control("BUTTON", 5, WS_TABSTOP, "Apply")});
    EnterIgnoringDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    dialog.ShowWindow(TRUE);
    // Enter is pressed first with focus on the edit, then on the button.
    for (const int focus : {20, 5}) {
        dialog.GetDlgItem(focus)->setFocus();
        QTest::keyClick(dialog.GetDlgItem(focus), Qt::Key_Return);
    }
    EXPECT_EQ(dialog.enterKeys, 2);
    EXPECT_TRUE(dialog.commands.empty());
}

struct KeyCase {
    const char* name;
    int key;
    INT_PTR result;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DialogKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeyTest, EndsTheModalRun)
{
    testsupport::App();
    // No default button, plus a Cancel button with id 2. Enter then gives IDOK and Escape
    // IDCANCEL.
    const auto t = Template({Control("EDIT", 20, WS_TABSTOP), Control("BUTTON", 2, WS_TABSTOP, "Cancel")});
    ProbeDialog dialog;
    dialog.InitModalIndirect(&t);
    bool pressed = false;
    // pressed shows the callback actually ran, so the result comes from the key.
    WhenModal([&pressed](QWidget* modal) {
        pressed = true;
        QTest::keyClick(modal, static_cast<Qt::Key>(GetParam().key));
    });
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    EXPECT_TRUE(pressed);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyTest,
                         testing::Values(KeyCase{"enter_without_default_is_ok", Qt::Key_Return, IDOK},
                                         KeyCase{"escape_cancels", Qt::Key_Escape, IDCANCEL}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DialogTest, CloseBoxAndWmCloseCancel)
{
    const auto t = Template({});
    ProbeDialog dialog;
    dialog.InitModalIndirect(&t);
    bool closed = false;
    // First Qt's close of the shown window, then a posted WM_CLOSE. Both must end the run with
    // IDCANCEL, and each callback records whether its action was accepted.
    WhenModal([&closed](QWidget* modal) { closed = modal->close(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(closed);
    bool posted = false;
    WhenModal([&](QWidget*) { posted = dialog.PostMessage(WM_CLOSE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(posted);
}

// A tool window: modeless, it destroys itself on cancel and deletes itself once its window is
// gone.
class SelfDeletingWindow : public kit::CDialog {
public:
    // Counts destruction through a caller-owned int, so the test can see it happens once.
    explicit SelfDeletingWindow(int* deleted) : m_deleted(deleted) {}
    ~SelfDeletingWindow() override { ++*m_deleted; }
    // Cancel destroys the window instead of hiding it.
    void OnCancel() override { DestroyWindow(); }
    // Deletes the object after its window is gone. Nothing may touch the object after this.
    void PostNcDestroy() override { delete this; }

private:
    int* m_deleted;
};

struct CloseCase {
    const char* name;
    std::function<void(QWidget* dialog)> close;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ModelessCloseTest : public testing::TestWithParam<CloseCase> {};

// Destroyed from inside its own button, key or close box: the handle goes at once, the object
// deletes itself once, the widget goes when control is back in the event loop.
TEST_P(ModelessCloseTest, DestroysItselfFromItsOwnEvent)
{
    testsupport::App();
    int deleted = 0;
    // Allocated with new because the window deletes itself. The test never deletes it.
    auto* window = new SelfDeletingWindow(&deleted);
    const auto t = Template({Control("BUTTON", IDCANCEL, WS_TABSTOP, "Close")}, kPopup | WS_VISIBLE);
    ASSERT_TRUE(window->CreateIndirect(t));
    const HWND handle = window->GetSafeHwnd();
    // The QPointer turns null once Qt deletes the widget.
    QPointer<QWidget> widget = window->GetWidget();
    GetParam().close(widget);
    // The handle is already invalid right after the close action, before the event loop runs.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(deleted, 1);
    // Runs only the posted deferred deletes, as the event loop would, so the widget goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ModelessCloseTest,
    testing::Values(CloseCase{"cancel_button",
                              [](QWidget* dialog) {
                                  // The template's only push button is Close, with id IDCANCEL.
                                  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
                              }},
                    CloseCase{"escape", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
                    CloseCase{"close_box", [](QWidget* dialog) { dialog->close(); }}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// Cancelled, it stays (as the recorder's status window, which has no close box, does).
class StayingDialog : public kit::CDialog {
public:
    // An empty OnCancel neither hides nor destroys, so the dialog stays.
    void OnCancel() override {}
};

// Qt asks every window to close when the application quits, and a refused close ends the quit:
// a dialog takes Qt's close as its close box, and refuses it only when it stays. As written, every
// dialog refused it, and a tool window left open kept the program from ending.
TEST_F(DialogTest, QtsCloseIsRefusedOnlyByADialogThatStays)
{
    const auto t = Template({}, kPopup | WS_VISIBLE);
    int deleted = 0;
    auto* closing = new SelfDeletingWindow(&deleted);
    ASSERT_TRUE(closing->CreateIndirect(t));
    // The self-deleting window accepts Qt's close and is deleted once.
    EXPECT_TRUE(closing->GetWidget()->close());
    EXPECT_EQ(deleted, 1);

    kit::CDialog hiding;
    ASSERT_TRUE(hiding.CreateIndirect(t));
    // A base dialog accepts the close too, and is hidden.
    EXPECT_TRUE(hiding.GetWidget()->close());
    EXPECT_FALSE(hiding.IsWindowVisible());

    StayingDialog staying;
    ASSERT_TRUE(staying.CreateIndirect(t));
    // Only the dialog whose OnCancel does nothing refuses the close and stays visible.
    EXPECT_FALSE(staying.GetWidget()->close());
    EXPECT_TRUE(staying.IsWindowVisible());

    ProbeDialog modal;
    const auto modalTemplate = Template({});
    modal.InitModalIndirect(&modalTemplate);
    bool closed = false;
    // A modal dialog accepts the close, which ends its run with IDCANCEL.
    WhenModal([&](QWidget* widget) { closed = widget->close(); });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_TRUE(closed);
}

// Size changes reach OnSize with the client size and the size type.
class SizedDialog : public kit::CDialog {
public:
    // Records each call with its size type.
    void OnSize(UINT type, int cx, int cy) override { sizes.push_back({type, cx, cy}); }
    struct Size {
        UINT type;
        int cx, cy;
        // Defaulted equality lets whole records be compared.
        bool operator==(const Size&) const = default;
    };
    std::vector<Size> sizes;
};

TEST_F(DialogTest, SizeChangesReachOnSize)
{
    SizedDialog dialog;
    // WS_THICKFRAME and WS_MINIMIZEBOX make the window resizable and able to minimise.
    const auto t = Template({}, kPopup | WS_THICKFRAME | WS_MINIMIZEBOX);
    ASSERT_TRUE(dialog.CreateIndirect(t));
    dialog.GetWidget()->show();
    // Clears the sizes reported when it was first shown, so the front entry comes from the move
    // below.
    dialog.sizes.clear();
    dialog.MoveWindow(10, 10, 320, 240);
    dialog.GetWidget()->showMinimized();
    ASSERT_FALSE(dialog.sizes.empty());
    // The 320 by 240 given to MoveWindow arrives as the client size, as GetClientRect confirms for
    // the width.
    EXPECT_EQ(dialog.sizes.front(), (SizedDialog::Size{SIZE_RESTORED, 320, 240}));
    EXPECT_EQ(dialog.sizes.back().type, SIZE_MINIMIZED);
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, 320);
}

TEST_F(DialogTest, MultiLineEditTakesEnterOnlyWithWantReturn)
{
    // 0x4 makes an edit multi-line. Control 21 also has 0x1000, want-return.
    constexpr DWORD multiLine = 0x4 | WS_TABSTOP;
    const auto t = Template({Control("EDIT", 20, multiLine), Control("EDIT", 21, multiLine | 0x1000), Control("BUTTON", 5, 1, "Go")});
    ProbeDialog dialog;
    dialog.InitModalIndirect(&t);
    WhenModal([&](QWidget*) {
        // With want-return, Enter types a newline and sends no command.
        QTest::keyClick(dialog.GetDlgItem(21), Qt::Key_Return);
        EXPECT_EQ(dialog.GetDlgItemText(21), "\n");
        EXPECT_TRUE(dialog.commands.empty());
        // Without want-return, Enter leaves the text empty and goes to the default button, 5.
        QTest::keyClick(dialog.GetDlgItem(20), Qt::Key_Return);
        EXPECT_EQ(dialog.GetDlgItemText(20), "");
        EXPECT_EQ(dialog.commands, std::vector<UINT>{5});
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Ends its run while it is being built.
class EndsAtInit : public kit::CDialog {
public:
    // EndDialog during OnInitDialog ends the run before the dialog shows. DoModal still returns
    // 77.
    BOOL OnInitDialog() override
    {
        EndDialog(77);
        return TRUE;
    }
};

TEST_F(DialogTest, DialogEndedAtInitNeverShows)
{
    const auto t = Template({});
    EndsAtInit dialog;
    dialog.InitModalIndirect(&t);
    EXPECT_EQ(dialog.DoModal(), 77);
}

TEST_F(DialogTest, NoTemplateShowsNothing)
{
    ProbeDialog dialog;
    // 4242 names no template, so the modal run gives -1 and modeless creation fails.
    dialog.m_nIDTemplate = 4242;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create(4242));
}

TEST_F(DialogTest, ChildTemplateBecomesABorderlessChild)
{
    ProbeDialog host;
    const auto hostTemplate = Template({});
    ASSERT_TRUE(host.CreateIndirect(hostTemplate));
    // A child-style template created with a parent becomes an embedded widget, not a window.
    const auto t = Template({Control("STATIC", 3, 0, "pane")}, kChild);
    ProbeDialog pane;
    ASSERT_TRUE(pane.CreateIndirect(t, &host));
    EXPECT_FALSE(pane.GetWidget()->isWindow());
    EXPECT_EQ(pane.GetWidget()->parentWidget(), host.GetWidget());
    // Destroying the host clears the pane's handle too.
    host.DestroyWindow();
    EXPECT_EQ(pane.GetSafeHwnd(), nullptr);
}

// A modeless dialog nobody owns is a window of the desktop that a task bar lists on its own; an
// owned one and a modal one stay dialogs, above their owner.
TEST_F(DialogTest, OnlyAModelessDialogWithoutOwnerIsAWindowOfTheDesktop)
{
    const auto t = Template({});
    ProbeDialog unowned;
    ASSERT_TRUE(unowned.CreateIndirect(t));
    // A modeless dialog with no owner is a Qt::Window, while one with an owner is a Qt::Dialog.
    EXPECT_EQ(unowned.GetWidget()->windowType(), Qt::Window);
    ProbeDialog owned;
    ASSERT_TRUE(owned.CreateIndirect(t, &unowned));
    EXPECT_EQ(owned.GetWidget()->windowType(), Qt::Dialog);
    ProbeDialog modal;
    modal.InitModalIndirect(&t);
    Qt::WindowType modalType = Qt::Window;
    WhenModal([&](QWidget* shown) {
        // The modal dialog's type is read while it shows, then the run is ended.
        modalType = shown->windowType();
        modal.EndDialog(IDOK);
    });
    modal.DoModal();
    EXPECT_EQ(modalType, Qt::Dialog);
    unowned.DestroyWindow();
}

// Two dialogs may give one class name different controls, and one control id may have a
// control of its own whatever its class.
TEST_F(DialogTest, RegisteredClassesBelongToTheirDialog)
{
    // Two controls of one unknown class, with ids 9 and 10.
    const auto t = Template({Control("XTPReport", 9, 0, "grid"), Control("XTPReport", 10, 0, "list")}, kChild);
    ProbeDialog bars;
    // The class is registered in another case than the template uses and still matches. The
    // factory receives the template item, here naming the widget after its caption.
    bars.RegisterControlClass("xtpreport", [](const kit::DLGITEMTEMPLATEINFO& item, QWidget* parent) {
        auto* w = new QProgressBar(parent);
        w->setObjectName(QString::fromStdString(item.caption));
        return w;
    });
    // A factory registered for id 10 wins over the class factory for that control.
    bars.RegisterControl(10, [](const kit::DLGITEMTEMPLATEINFO&, QWidget* parent) { return new QSlider(parent); });
    ASSERT_TRUE(bars.CreateIndirect(t));
    EXPECT_EQ(bars.GetDlgItemAs<QProgressBar>(9)->objectName(), "grid");
    EXPECT_NE(bars.GetDlgItemAs<QSlider>(10), nullptr);

    ProbeDialog plain;
    // A dialog that registered nothing builds the unknown class as a label.
    ASSERT_TRUE(plain.CreateIndirect(t));
    EXPECT_EQ(plain.GetDlgItemAs<QProgressBar>(9), nullptr);
    EXPECT_NE(plain.GetDlgItemAs<QLabel>(9), nullptr);
}

TEST_F(DialogTest, ReportModelStoresRowsOrAsksForThem)
{
    kit::ReportModel model;
    model.InsertColumn(0, "Time", 80);
    model.InsertColumn(1, "ID", 60);
    // Inserting at 0 pushes earlier rows down, so "a" ends first and "b" second.
    model.InsertItem(0, "b");
    model.InsertItem(0, "a");
    EXPECT_TRUE(model.SetItemText(1, 1, "0x12"));
    EXPECT_EQ(model.GetItemText(0, 0), "a");
    EXPECT_EQ(model.GetItemText(1, 1), "0x12");
    // Row 5 does not exist, so setting its text fails.
    EXPECT_FALSE(model.SetItemText(5, 0, "x"));
    // With owner data, the row count comes from SetItemCount and each cell from the callback. Row
    // 999999, column 1 gives 999999·10+1, which is 9999991.
    model.SetOwnerData([](int row, int column) { return std::to_string(row * 10 + column); });
    model.SetItemCount(1000000);
    EXPECT_EQ(model.rowCount(), 1000000);
    EXPECT_EQ(model.data(model.index(999999, 1), Qt::DisplayRole).toString(), "9999991");
    // Header text still comes from the inserted columns.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "ID");
}

}  // namespace
