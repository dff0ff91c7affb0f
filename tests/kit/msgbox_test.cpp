#include "kit/dialog.h"
#include "kit/msgbox.h"

#include "QtApp.h"
#include "TempDir.h"

#include <QFileDialog>
#include <QLineEdit>

#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct BoxCase {
    const char* name;
    UINT type;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton press;  // NoButton: press Escape
    int result;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsButtonsIconAndAnswers)
{
    testsupport::App();
    const BoxCase& c = GetParam();
    QTimer::singleShot(0, [&c] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Caption");
        EXPECT_EQ(box->text(), "Text");
        EXPECT_EQ(box->icon(), c.icon);
        std::vector<QMessageBox::StandardButton> shown;
        for (QAbstractButton* b : box->buttons()) shown.push_back(box->standardButton(b));
        std::sort(shown.begin(), shown.end());
        auto expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
        if (c.press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(c.press)->click();
        }
    });
    EXPECT_EQ(kit::MessageBox(nullptr, "Text", "Caption", c.type), c.result);
}

using B = QMessageBox;
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxTest,
    testing::Values(BoxCase{"ok_information", MB_OK | MB_ICONASTERISK, B::Information, {B::Ok}, B::Ok, B::Ok, IDOK},
                    BoxCase{"ok_escape", MB_OK, B::NoIcon, {B::Ok}, B::Ok, B::NoButton, IDOK},
                    BoxCase{"yes_no_question", MB_YESNO | MB_ICONQUESTION, B::Question, {B::Yes, B::No}, B::Yes, B::No, IDNO},
                    BoxCase{"yes_no_cancel_second_default", MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, B::Warning,
                            {B::Yes, B::No, B::Cancel}, B::No, B::Yes, IDYES},
                    BoxCase{"ok_cancel_escape", MB_OKCANCEL | MB_ICONHAND, B::Critical, {B::Ok, B::Cancel}, B::Ok, B::NoButton, IDCANCEL},
                    BoxCase{"retry_cancel", MB_RETRYCANCEL, B::NoIcon, {B::Retry, B::Cancel}, B::Retry, B::Retry, IDRETRY},
                    BoxCase{"abort_retry_ignore", MB_ABORTRETRYIGNORE, B::NoIcon, {B::Abort, B::Retry, B::Ignore}, B::Abort,
                            B::Ignore, IDIGNORE}),
    [](const auto& info) { return info.param.name; });

TEST(MessageBoxWidth, AShortTextLeavesTheTitleBarRoomForTheCaption)
{
    testsupport::App();
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The caption beside an icon and three buttons, each about as wide as the title bar is high.
        const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 5 * titleBar;
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    kit::MessageBox(nullptr, "发送失败。", "Error", MB_OK | MB_ICONHAND);
    EXPECT_GE(width, needed);
}

TEST(FileFilter, PlatformFilterStringsBecomeDescriptionsAndPatterns)
{
    const auto filters = kit::ParseFileFilter("CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt;*.log ||");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "CSV File(*.csv)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.csv"});
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_TRUE(kit::ParseFileFilter("").empty());
    EXPECT_TRUE(kit::ParseFileFilter("|||").empty());
    EXPECT_EQ(kit::ParseFileFilter("All(*.*)").size(), 0u);
}

TEST(FileFilter, DefaultExtensionOnlyWhenTheNameHasNone)
{
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/a/frames", "csv"), "/tmp/a/frames.csv");
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/a/frames", ".csv"), "/tmp/a/frames.csv");
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/a.b/frames.txt", "csv"), "/tmp/a.b/frames.txt");
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/a.b/frames", "csv"), "/tmp/a.b/frames.csv");
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/frames", ""), "/tmp/frames");
}

struct FilterCase {
    const char* name;
    const char* filter;
    QStringList shown;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FileDialogFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FileDialogFilterTest, ShowsEachFilterWithItsPatternsOnce)
{
    testsupport::App();
    kit::CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, GetParam().filter);
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        shown = files->nameFilters();
        files->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FileDialogFilterTest,
    testing::Values(
        FilterCase{"patterns_in_the_description", "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||",
                   {"CSV File(*.csv)", "TXT File(*.txt)"}},
        FilterCase{"several_patterns_written_with_semicolons", "Text(*.txt;*.log)|*.txt;*.log||", {"Text(*.txt *.log)"}},
        FilterCase{"description_without_patterns", "Frames|*.can||", {"Frames (*.can)"}},
        FilterCase{"description_naming_other_patterns", "Old(*.txt)|*.csv||", {"Old(*.txt) (*.csv)"}}),
    [](const auto& info) { return info.param.name; });

// Answers the file dialog with name and every overwrite question with answer, as they come up.
void AnswerModals(const QString& name, QMessageBox::StandardButton answer, int& questions)
{
    QTimer::singleShot(10, [=, &questions] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++questions;
            box->button(answer)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (questions > 0) {
                files->reject();
                return;
            }
            files->findChild<QLineEdit*>("fileNameEdit")->setText(name);
            QMetaObject::invokeMethod(files, "accept");
        }
        if (modal) AnswerModals(name, answer, questions);
    });
}

struct SaveCase {
    const char* name;
    bool existing;
    QMessageBox::StandardButton answer;
    INT_PTR result;
    int questions;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveDialogTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveDialogTest, AddsTheDefaultExtensionAndAsksBeforeOverwriting)
{
    testsupport::App();
    testsupport::TempDir folder;
    if (GetParam().existing) folder.write("frames.csv", "old");
    kit::CFileDialog dialog(FALSE, "csv", nullptr, OFN_OVERWRITEPROMPT, "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt ||");
    dialog.m_initialFolder = folder.path().string();
    int questions = 0;
    AnswerModals("frames", GetParam().answer, questions);
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    EXPECT_EQ(questions, GetParam().questions);
    if (GetParam().result == IDOK) {
        EXPECT_EQ(dialog.GetPathName(), folder.file("frames.csv"));
        EXPECT_EQ(dialog.GetFileExt(), "csv");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveDialogTest,
                         testing::Values(SaveCase{"new_file", false, QMessageBox::Yes, IDOK, 0},
                                         SaveCase{"replace_confirmed", true, QMessageBox::Yes, IDOK, 1},
                                         SaveCase{"replace_refused", true, QMessageBox::No, IDCANCEL, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(FileDialog, ShowsItsTitle)
{
    testsupport::App();
    kit::CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Protocol Files(*.dbc)|*.dbc||");
    dialog.m_title = "加载协议";
    QString shown;
    QTimer::singleShot(10, [&shown] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = files->windowTitle();
            files->reject();
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(shown.toStdString(), "加载协议");
}

}  // namespace
