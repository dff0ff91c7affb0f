/*
 * Tests CBaseDlg's modal runs and CGenGlobal's message boxes and popup menu under Qt, with
 * resources from kModuleXml, loaded once for the suite, or from a manager a test installs and
 * TearDown removes. A modal call blocks in its own event loop, so a test first queues a zero-delay
 * timer; it fires inside that loop, inspects the active modal or popup widget and ends it, letting
 * the call return.
 */
#include "name_share/BaseDlg.h"
#include "name_share/GenGlobal.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include "QtApp.h"
#include "TempDir.h"
#include "kit/module_strings.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// Dialog 600 with one OK button (id 1), menu 650 whose first popup holds command 32000, and string
// 620.
constexpr const char* kModuleXml = R"(<resource CompactMode="1">
  <dialog id="600" style="-2134376320" position="0, 0, 100, 40" caption="Module box">
    <control class="BUTTON" id="1" style="1342373889" caption="OK" position="10, 10, 40, 14"/>
  </dialog>
  <menu id="650"><menuitem caption="Pop"><menuitem id="32000" caption="Do"/></menuitem></menu>
  <string id="620" value="text of 620"/>
</resource>)";

class BaseDlgTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(kit::LoadModuleResources(kModuleXml)); }
    void SetUp() override { testsupport::App(); }
    void TearDown() override { kit::SetResourceManager(nullptr); }

    TempDir folder_;
};

// Counts the hooks and ends its run with OK once shown.
class HookDialog : public name_share::CBaseDlg {
public:
    explicit HookDialog(UINT id) : name_share::CBaseDlg(id) {}
    BOOL OnDialogInit() override
    {
        ++inits;
        // Recording the title shows which template the dialog was built from.
        caption = GetWidget()->windowTitle().toStdString();
        // This value becomes OnInitDialog's result.
        return initResult;
    }
    BOOL OnDialogDestroy() override
    {
        ++destroys;
        return TRUE;
    }
    int inits = 0;
    int destroys = 0;
    BOOL initResult = TRUE;
    std::string caption;
};

void PressOkWhenShown()
{
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        // Clicks the only push button, OK, so DoModal returns IDOK.
        modal->findChild<QPushButton*>()->click();
    });
}

TEST_F(BaseDlgTest, RunsOnTheInstalledManagersTemplate)
{
    HookDialog dialog(600);
    PressOkWhenShown();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.caption, "Module box");

    // Same id 600 with another caption: the second run takes the installed manager's template over
    // the module's.
    const auto file = folder_.write("en.xml", R"(<resource CompactMode="1"><dialog id="600" style="-2134376320" position="0, 0, 90, 40"
        caption="Translated box"><control class="BUTTON" id="1" style="1342373889" caption="OK" position="1, 1, 40, 14"/></dialog></resource>)");
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(file)));
    PressOkWhenShown();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.caption, "Translated box");
    // One object runs twice, calling each hook once per run.
    EXPECT_EQ(dialog.inits, 2);
    EXPECT_EQ(dialog.destroys, 2);
}

TEST_F(BaseDlgTest, WithoutTemplateReturnsMinusOneAndShowsNothing)
{
    // 601 has no template anywhere, so DoModal returns -1 at once and no timer is needed.
    HookDialog dialog(601);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.inits, 0);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(BaseDlgTest, TextOnlySkipsTheHooks)
{
    HookDialog dialog(600);
    // Text-only runs still show and end with IDOK, but call neither hook.
    dialog.m_bTextOnly = TRUE;
    PressOkWhenShown();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.inits, 0);
    EXPECT_EQ(dialog.destroys, 0);
}

TEST_F(BaseDlgTest, InitHookDecidesOnInitDialogsResult)
{
    HookDialog dialog(600);
    dialog.initResult = FALSE;
    QTimer::singleShot(0, [&] {
        // Called while the dialog is shown; FALSE from OnDialogInit passes through, then EndDialog
        // sets DoModal's result.
        EXPECT_FALSE(dialog.OnInitDialog());
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

struct LevelCase {
    const char* name;
    int level;
    unsigned type;
    const char* caption;
    QMessageBox::Icon icon;
    int buttons;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class ShowMessageBoxTest : public BaseDlgTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(ShowMessageBoxTest, CaptionIconAndButtonsOfTheLevel)
{
    const LevelCase& c = GetParam();
    QTimer::singleShot(0, [&c] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), c.caption);
        EXPECT_EQ(box->text(), "text of 620");
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->buttons().size(), c.buttons);
        box->buttons().first()->click();
    });
    name_share::CGenGlobal global;
    // Text comes from module string 620; closed by its first button, the box gives a nonzero
    // result.
    EXPECT_NE(global.ShowMessage(nullptr, 620, c.level, c.type), 0);
}

// Level picks caption and icon, level 1 with the question icon; type 4 drops the icon and gives
// two buttons.
INSTANTIATE_TEST_SUITE_P(
    Levels, ShowMessageBoxTest,
    testing::Values(LevelCase{"information", 0, 0, "Information", QMessageBox::Information, 1},
                    LevelCase{"warning_uses_question_icon", 1, 0, "Warning", QMessageBox::Question, 1},
                    LevelCase{"error", 2, 0, "Error", QMessageBox::Critical, 1},
                    LevelCase{"type_replaces_the_icon", 1, 4, "Warning", QMessageBox::NoIcon, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(BaseDlgTest, OtherLevelsShowNothing)
{
    name_share::CGenGlobal global;
    // Levels outside 0 to 2 return 0 without showing a box, so these calls do not block.
    EXPECT_EQ(global.ShowMessageBox(nullptr, "x", 3, 0), 0);
    EXPECT_EQ(global.ShowMessageBox(nullptr, "x", -1, 0), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A window that records each command id sent to it.
class MenuOwner : public kit::CWnd {
public:
    MenuOwner() { CreateHandle(new QWidget); }
    ~MenuOwner() override { DestroyWindow(); }
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    std::vector<UINT> commands;
};

TEST_F(BaseDlgTest, ShowPopupMenuSendsTheChosenCommandToTheWindow)
{
    MenuOwner owner;
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->actions().at(0)->text(), "Do");
        popup->actions().at(0)->trigger();
        popup->close();
    });
    name_share::CGenGlobal global;
    global.ShowPopupMenu(650, 0, &owner);
    // Runs pending events so a command delivered through the queue reaches owner before the check.
    testsupport::Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{32000});
    global.ShowPopupMenu(651, 0, &owner);  // no such menu: nothing shows
    global.ShowPopupMenu(650, 3, &owner);  // no such popup: nothing shows
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
