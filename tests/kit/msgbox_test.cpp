#include "kit/dialog.h"
#include "kit/msgbox.h"

#include "DialogTemplates.h"
#include "ModalAnswers.h"
#include "NestedXml.h"
#include "PaintedTexts.h"
#include "QtApp.h"
#include "TempDir.h"
#include "WindowClicks.h"

#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using Reply = testsupport::ModalAnswers::Reply;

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

// A path of 256 bytes whose file name leaves no place to break a line.
const std::string kLongPath = "/tmp/" + std::string(247, 'f') + ".can";

struct TextCase {
    const char* name;
    std::string text;
    bool oneLine;  // a text that needs no more than one line of a box narrower than half the screen
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// What a shown box lays out: its size and its screen's, where its label is, and the texts the
// label and what it holds paint (unclipped).
struct ShownText {
    QSize box;
    QSize screen;
    QRect label;
    std::vector<testsupport::PaintedText> painted;
};

// The label that holds the box's text; null when none does.
QLabel* TextLabel(const QMessageBox& box)
{
    for (QLabel* candidate : box.findChildren<QLabel*>())
        if (candidate->text() == box.text()) return candidate;
    return nullptr;
}

// Shows text in a box as the recorder's refusal shows, and closes it once look has looked at it;
// what look saw.
template <typename Seen>
Seen ShowAndLook(const std::string& text, Seen (*look)(QMessageBox&))
{
    Seen seen;
    testsupport::WhenModal([&seen, look](QWidget* modal) {
        seen = look(*qobject_cast<QMessageBox*>(modal));
        modal->close();
    });
    kit::MessageBox(nullptr, text, "Recorder", MB_OK | MB_ICONHAND);
    return seen;
}

ShownText Measure(QMessageBox& box)
{
    QLabel* label = TextLabel(box);
    if (!label) return {box.size(), box.screen()->availableSize(), {}, {}};
    return {box.size(), box.screen()->availableSize(), label->geometry(),
            testsupport::PaintedTexts(*label, QWidget::DrawWindowBackground | QWidget::DrawChildren)};
}

QString WithoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class MessageBoxTextTest : public testing::TestWithParam<TextCase> {};

// Every character of a box's text is laid out inside its label, and the label inside the box, which
// fits the screen: a word wider than the box can be, as the file name of a long path is, breaks
// where it must. As written, such a name ran on along one line past the box's edge, and its end
// (the extension) was cut off. A text that fits keeps its one line in a narrow box.
TEST_P(MessageBoxTextTest, ShowsEveryCharacterInsideTheBox)
{
    testsupport::App();
    const TextCase& c = GetParam();
    const ShownText shown = ShowAndLook(c.text, Measure);
    ASSERT_FALSE(shown.painted.empty());
    EXPECT_LE(shown.box.width(), shown.screen.width());
    EXPECT_LE(shown.box.height(), shown.screen.height());
    EXPECT_TRUE(QRect(QPoint(), shown.box).contains(shown.label)) << shown.label.width() << "x" << shown.label.height();
    QString painted;
    for (const testsupport::PaintedText& text : shown.painted) {
        painted += QString::fromStdString(text.text);
        EXPECT_TRUE(QRectF(QPointF(), shown.label.size()).contains(text.rect))
            << text.text << " at " << text.rect.x() << "," << text.rect.y() << " " << text.rect.width() << "x"
            << text.rect.height() << " in a label of " << shown.label.width() << "x" << shown.label.height();
    }
    EXPECT_EQ(WithoutSpaces(painted).toStdString(), WithoutSpaces(QString::fromStdString(c.text)).toStdString());
    if (c.oneLine) {
        for (const testsupport::PaintedText& text : shown.painted)
            EXPECT_EQ(text.rect.top(), shown.painted[0].rect.top());
        EXPECT_LT(shown.box.width(), shown.screen.width() / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageBoxTextTest,
    testing::Values(
        TextCase{"long_name_in_a_chinese_text", "无法创建文件 " + kLongPath + "，实时保存未开始。\nFile name too long",
                 false},
        TextCase{"long_name_in_an_english_text",
                 "The file " + kLongPath + " cannot be created; the recording has not started.\nFile name too long",
                 false},
        TextCase{"long_chinese_name",
                 "无法创建文件 /tmp/" + testsupport::Repeat("错", 84) + ".can，实时保存未开始。\nFile name too long",
                 false},
        TextCase{"short_text", "发送失败。", true}),
    [](const auto& info) { return info.param.name; });

// count numbered lines, each naming a file.
std::string NumberedLines(int count)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        if (line > 1) text += "\n";
        text += "第 " + std::to_string(line) + " 行：/tmp/frames-" + std::to_string(line) + ".can";
    }
    return text;
}

// One line of count numbered words.
std::string NumberedWords(int count)
{
    std::string text = "word1";
    for (int word = 2; word <= count; ++word) text += " word" + std::to_string(word);
    return text;
}

struct PlainCase {
    const char* name;
    std::string text;
    bool scrolls;  // longer than the screen has room for
};

void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where a shown box lies on its screen with its OK button, and the text it paints (blanks left
// out) as it opens and once scrolled to the end, where it scrolls; the texts painted past the room
// the box gives its text, beside the scroll bar where there is one.
struct ShownOnScreen {
    QRect available;
    QRect box;
    int frameHeight = 0;
    QRect ok;
    std::string text;  // the box's and its label's
    bool scrollBar = false;
    std::string start;
    std::string end;
    std::vector<std::string> cut;
};

// The texts the label paints, its text view's included, blanks left out; those that reach past
// right (in the label's pixels) are added to cut.
std::string PaintedWithoutSpaces(QLabel& label, int right, std::vector<std::string>& cut)
{
    QString painted;
    for (const testsupport::PaintedText& text :
         testsupport::PaintedTexts(label, QWidget::DrawWindowBackground | QWidget::DrawChildren)) {
        painted += QString::fromStdString(text.text);
        if (text.rect.left() < 0 || text.rect.right() > right) cut.push_back(text.text);
    }
    return WithoutSpaces(painted).toStdString();
}

ShownOnScreen LookAt(QMessageBox& box)
{
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    ShownOnScreen shown;
    shown.available = box.screen()->availableGeometry();
    shown.box = box.geometry();
    shown.frameHeight = box.frameGeometry().height();
    shown.ok = QRect(ok->mapToGlobal(QPoint()), ok->size());
    QLabel* label = TextLabel(box);
    if (!label) return shown;
    shown.text = label->text().toStdString();
    QScrollBar* scroll = nullptr;
    for (QScrollBar* bar : label->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical && bar->isVisible()) scroll = bar;
    const int right = scroll ? scroll->mapTo(label, QPoint()).x() : label->width();
    shown.scrollBar = scroll;
    shown.start = shown.end = PaintedWithoutSpaces(*label, right, shown.cut);
    if (scroll) {
        scroll->setValue(scroll->maximum());
        shown.end = PaintedWithoutSpaces(*label, right, shown.cut);
    }
    return shown;
}

class MessageBoxPlainTextTest : public testing::TestWithParam<PlainCase> {};

// A box shows the caller's text as typed, markup and all, in the label or in the view that breaks
// a long word, and lies on the screen with its OK button, a text too long for the screen scrolling
// inside it, each line whole beside the scroll bar. As written, the label took a text with a tag
// as rich text ("<b>" made the name bold and went), and a box grew with its text, its OK button
// thousands of pixels below the screen's bottom. A box as wide as a small screen is as Qt's width
// limit has it, its window frame's side borders just off the screen; its height is the box's own.
TEST_P(MessageBoxPlainTextTest, ShowsTheCallersTextAsTypedWithItsOkButtonOnTheScreen)
{
    testsupport::App();
    const PlainCase& c = GetParam();
    const ShownOnScreen shown = ShowAndLook(c.text, LookAt);
    const auto rect = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    EXPECT_EQ(shown.text, c.text);
    EXPECT_LE(shown.box.width(), shown.available.width());
    EXPECT_GE(shown.box.top(), shown.available.top()) << rect(shown.box) << " on " << rect(shown.available);
    EXPECT_LE(shown.box.bottom(), shown.available.bottom()) << rect(shown.box) << " on " << rect(shown.available);
    EXPECT_LE(shown.frameHeight, shown.available.height());
    EXPECT_TRUE(shown.available.contains(shown.ok)) << rect(shown.ok) << " on " << rect(shown.available);
    EXPECT_EQ(shown.scrollBar, c.scrolls);
    EXPECT_TRUE(shown.cut.empty()) << shown.cut.size() << " cut, the first " << shown.cut.front();
    const std::string typed = WithoutSpaces(QString::fromStdString(c.text)).toStdString();
    if (c.scrolls) {
        EXPECT_FALSE(shown.start.empty());
        EXPECT_FALSE(shown.end.empty());
        EXPECT_TRUE(typed.starts_with(shown.start)) << shown.start.substr(0, 200);
        EXPECT_TRUE(typed.ends_with(shown.end)) << shown.end.substr(0, 200);
    } else {
        EXPECT_EQ(shown.start, typed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageBoxPlainTextTest,
    testing::Values(PlainCase{"short_with_a_bold_tag", "无法打开文件 /tmp/<b>frames</b>.can", false},
                    PlainCase{"short_with_an_italic_tag_left_open", "Cannot open /tmp/<i>frames.csv", false},
                    PlainCase{"short_with_entities", "Saved to /tmp/a&amp;b&lt;1&gt;.csv", false},
                    PlainCase{"long_with_markup",
                              "The file /tmp/<b>frames</b>.can cannot be created;" +
                                  testsupport::Repeat(" the recording has not started,", 12) + "\nFile name too long",
                              false},
                    PlainCase{"many_lines", NumberedLines(3000), true},
                    PlainCase{"one_long_line", NumberedWords(3000), true},
                    PlainCase{"one_long_word_with_markup", "/tmp/<b>" + std::string(20000, 'f') + "</b>.can", true}),
    [](const auto& info) { return info.param.name; });

TEST(MessageBoxCaption, ABoxWithoutACaptionOfItsOwnShowsTheApplicationsTitle)
{
    testsupport::App();
    kit::SetAppTitle("Korvane");
    const auto reset = qScopeGuard([] { kit::SetAppTitle(""); });
    const testsupport::ModalAnswers answers({Reply{}, Reply{}});
    kit::MessageBox(nullptr, "Text", "", MB_OK);
    kit::MessageBox(nullptr, "Text", "Own caption", MB_OK);
    ASSERT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.seen()[0].title, "Korvane");
    EXPECT_EQ(answers.seen()[1].title, "Own caption");
}

// A shown top-level kit window with one button, as a tool window or the main window is.
class ButtonWindow : public kit::CWnd {
public:
    ButtonWindow()
    {
        auto* widget = new QWidget;
        widget->resize(200, 100);
        button = new QPushButton("Press", widget);
        QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
        CreateHandle(widget);
        widget->show();
    }
    ~ButtonWindow() override { DestroyWindow(); }

    QPushButton* button;
    int presses = 0;
};

// Runs the kit's message box or file dialog owned by owner (or by none); the result.
using RunOwned = std::function<INT_PTR(kit::CWnd* owner)>;

INT_PTR RunBox(kit::CWnd* owner)
{
    return kit::MessageBox(owner, "Text", "Caption", MB_YESNO);
}
INT_PTR RunFiles(kit::CWnd* owner)
{
    kit::CFileDialog dialog(FALSE, "csv", nullptr, OFN_OVERWRITEPROMPT, "CSV File(*.csv)|*.csv||", owner);
    return dialog.DoModal();
}

// Answers the modal widget: Yes for a box, Cancel for a file dialog.
void Answer(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->button(QMessageBox::Yes)->click();
    } else {
        qobject_cast<QDialog*>(modal)->reject();
    }
}

struct ModalityCase {
    const char* name;
    RunOwned run;
    bool owned;
    INT_PTR answer;
    int ownerPresses;  // what got through while the modal widget was open
    int otherPresses;
};

void PrintTo(const ModalityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModalityTest : public testing::TestWithParam<ModalityCase> {};

// An owned box or file dialog blocks its owner's window alone, so the program's other windows
// (a tool's box leaves the main window usable) take clicks meanwhile; an owner-less one blocks
// every window. Either way the caller gets the answer.
TEST_P(ModalityTest, BlocksTheOwnersWindowAloneAndReturnsTheAnswer)
{
    testsupport::App();
    const ModalityCase& c = GetParam();
    ButtonWindow owner;
    ButtonWindow other;
    testsupport::WhenModal([&](QWidget* modal) {
        testsupport::ClickThroughTheWindowSystem(owner.button);
        testsupport::ClickThroughTheWindowSystem(other.button);
        Answer(modal);
    });
    EXPECT_EQ(c.run(c.owned ? &owner : nullptr), c.answer);
    EXPECT_EQ(owner.presses, c.ownerPresses);
    EXPECT_EQ(other.presses, c.otherPresses);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModalityTest,
                         testing::Values(ModalityCase{"owned_box", RunBox, true, IDYES, 0, 1},
                                         ModalityCase{"owner_less_box", RunBox, false, IDYES, 0, 0},
                                         ModalityCase{"owned_file_dialog", RunFiles, true, IDCANCEL, 0, 1},
                                         ModalityCase{"owner_less_file_dialog", RunFiles, false, IDCANCEL, 0, 0}),
                         [](const auto& info) { return info.param.name; });

struct OwnerGoneCase {
    const char* name;
    RunOwned run;
    bool byCloseBox;  // the owner closed from its close box (inside a sent WM_CLOSE), else destroyed
};

void PrintTo(const OwnerGoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class OwnerGoneTest : public testing::TestWithParam<OwnerGoneCase> {};

// The owner may go while its box or file dialog is open (its channel closed, its tool unloaded):
// the box goes with it and the waiting caller gets IDCANCEL.
TEST_P(OwnerGoneTest, TheBoxGoesWithItsOwnerAndAnswersCancel)
{
    testsupport::App();
    ButtonWindow owner;
    const HWND handle = owner.GetSafeHwnd();
    QPointer<QWidget> modalSeen;
    testsupport::WhenModal([&](QWidget* modal) {
        modalSeen = modal;
        if (GetParam().byCloseBox) {
            ::SendMessage(handle, WM_CLOSE);
        } else {
            owner.DestroyWindow();
        }
    });
    EXPECT_EQ(GetParam().run(&owner), IDCANCEL);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(modalSeen.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnerGoneTest,
                         testing::Values(OwnerGoneCase{"box_owner_destroyed", RunBox, false},
                                         OwnerGoneCase{"box_owner_closed", RunBox, true},
                                         OwnerGoneCase{"file_dialog_owner_destroyed", RunFiles, false},
                                         OwnerGoneCase{"file_dialog_owner_closed", RunFiles, true}),
                         [](const auto& info) { return info.param.name; });

// A kit window with a line edit whose every change asks the window, which shows a box.
class EditAskingWindow : public kit::CWnd {
public:
    EditAskingWindow()
    {
        auto* widget = new QWidget;
        edit = new QLineEdit(widget);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { ::SendMessage(GetSafeHwnd(), WM_USER); });
        CreateHandle(widget);
        widget->show();
    }
    ~EditAskingWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_USER) return kit::CWnd::WindowProc(message, wParam, lParam);
        const QPointer<QLineEdit> control = edit;
        answer = kit::MessageBox(this, "Text", "Caption", MB_OK);
        controlOutlivedTheBox = !control.isNull();
        return 0;
    }

    QLineEdit* edit;
    int answer = 0;
    bool controlOutlivedTheBox = false;
};

// The window goes while the box it showed from inside a control's signal is open: the control,
// whose signal is still being sent under the box, outlives the handler, and goes once control is
// back in the event loop. As written, it went inside the box's own loop, under its text change.
TEST(OwnerGone, TheControlThatAskedOutlivesTheHandlerWaitingOnTheBox)
{
    testsupport::App();
    EditAskingWindow owner;
    const HWND handle = owner.GetSafeHwnd();
    QPointer<QLineEdit> edit = owner.edit;
    testsupport::WhenModal([handle](QWidget*) { ::SendMessage(handle, WM_CLOSE); });
    edit->setText("typed");
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(owner.answer, IDCANCEL);
    EXPECT_TRUE(owner.controlOutlivedTheBox);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(edit.isNull());
}

// The title-bar boxes a window offers: none but the close box on a box or a dialog.
bool OffersMinimizeOrMaximize(const QWidget* window)
{
    return window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

// Runs a dialog built from a template with only the close box.
INT_PTR RunTemplateDialog(kit::CWnd*)
{
    const auto t = testsupport::Template({});
    kit::CDialog dialog;
    dialog.InitModalIndirect(&t);
    return dialog.DoModal();
}

struct FrameCase {
    const char* name;
    RunOwned run;
    Qt::WindowState state;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogFrameTest : public testing::TestWithParam<FrameCase> {};

// Boxes and dialogs ask for no minimise or maximise box. A window manager that draws them anyway
// (openbox does) cannot minimise or maximise them: a modal box that vanished would leave its
// owner blocked with nothing to answer.
TEST_P(DialogFrameTest, OffersNoMinimiseOrMaximiseAndComesBackFromEither)
{
    testsupport::App();
    const FrameCase& c = GetParam();
    bool offered = true;
    bool cameBack = false;
    testsupport::WhenModal([&](QWidget* modal) {
        offered = OffersMinimizeOrMaximize(modal);
        modal->setWindowState(c.state);  // as the window manager's box does
        cameBack = testsupport::PumpUntil([modal] { return modal->windowState() == Qt::WindowNoState; });
        modal->close();
    });
    c.run(nullptr);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(cameBack);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DialogFrameTest,
                         testing::Values(FrameCase{"box_minimised", RunBox, Qt::WindowMinimized},
                                         FrameCase{"box_maximised", RunBox, Qt::WindowMaximized},
                                         FrameCase{"file_dialog_minimised", RunFiles, Qt::WindowMinimized},
                                         FrameCase{"file_dialog_maximised", RunFiles, Qt::WindowMaximized},
                                         FrameCase{"template_dialog_minimised", RunTemplateDialog,
                                                   Qt::WindowMinimized}),
                         [](const auto& info) { return info.param.name; });

// A window whose template asks for the boxes (the frame analyser's) offers them and stays
// minimised.
TEST(DialogFrame, AWindowWithTheBoxesKeepsThem)
{
    testsupport::App();
    kit::CDialog window;
    ASSERT_TRUE(window.CreateIndirect(
        testsupport::Template({}, testsupport::kPopup | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE)));
    QWidget* widget = window.GetWidget();
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    widget->showMinimized();
    testsupport::Pump();
    EXPECT_TRUE(widget->isMinimized());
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

TEST(FileFilter, ExtensionsThatPatternsName)
{
    for (const char* pattern : {"*.csv", ".csv", "csv", " *.csv "})
        EXPECT_EQ(kit::PlainExtension(pattern), "csv") << pattern;
    for (const char* pattern : {"*.*", "*", "", "*.c?v"}) EXPECT_EQ(kit::PlainExtension(pattern), "") << pattern;
    EXPECT_EQ(kit::AddDefaultExtension("/tmp/frames", "*.txt"), "/tmp/frames.txt");
}

constexpr const char* kSaveFilter = "CSV File(*.csv)|*.csv |TXT File(*.txt)|*.txt |All Files(*.*)|*.*||";

struct SaveCase {
    const char* name;
    const char* existing;  // a file already in the folder, or nullptr
    std::vector<testsupport::ModalAnswers::Reply> replies;
    INT_PTR result;
    const char* saved;  // the file name chosen
    int questions;      // overwrite questions asked
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveDialogTest : public testing::TestWithParam<SaveCase> {};

// A name typed without an extension takes the selected filter's; an existing file is replaced
// only when the question is answered Yes, and No goes back to the dialog.
TEST_P(SaveDialogTest, AddsTheFiltersExtensionAndAsksBeforeOverwriting)
{
    testsupport::App();
    const SaveCase& c = GetParam();
    testsupport::TempDir folder;
    if (c.existing) folder.write(c.existing, "old");
    kit::CFileDialog dialog(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT, kSaveFilter);
    dialog.m_initialFolder = folder.path().string();
    std::vector<testsupport::ModalAnswers::Reply> replies = c.replies;
    for (auto& reply : replies) {
        if (!reply.fileName.empty()) reply.fileName = folder.file(reply.fileName);
    }
    const testsupport::ModalAnswers answers(replies);
    EXPECT_EQ(dialog.DoModal(), c.result);
    int questions = 0;
    for (const testsupport::ModalSeen& seen : answers.seen()) {
        if (seen.kind != "box") continue;
        ++questions;
        EXPECT_EQ(seen.text,
                  std::string(c.existing ? c.existing : "") + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(seen.title, "Save As");
    }
    EXPECT_EQ(questions, c.questions);
    if (c.result == IDOK) {
        EXPECT_EQ(dialog.GetPathName(), folder.file(c.saved));
        EXPECT_EQ("." + dialog.GetFileExt(), std::filesystem::path(c.saved).extension().string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDialogTest,
    testing::Values(
        SaveCase{"csv_filter", nullptr, {Reply{"frames", QMessageBox::Ok, 0}}, IDOK, "frames.csv", 0},
        SaveCase{"txt_filter", nullptr, {Reply{"frames", QMessageBox::Ok, 1}}, IDOK, "frames.txt", 0},
        SaveCase{"filter_naming_no_extension_takes_the_default",
                 nullptr,
                 {Reply{"frames", QMessageBox::Ok, 2}},
                 IDOK,
                 "frames.txt",
                 0},
        SaveCase{"typed_extension_kept", nullptr, {Reply{"frames.log", QMessageBox::Ok, 0}}, IDOK, "frames.log", 0},
        SaveCase{
            "replace_confirmed", "frames.csv", {Reply{"frames"}, Reply{"", QMessageBox::Yes}}, IDOK, "frames.csv", 1},
        SaveCase{"replace_refused",
                 "frames.csv",
                 {Reply{"frames"}, Reply{"", QMessageBox::No}, Reply{}},
                 IDCANCEL,
                 nullptr,
                 1}),
    [](const auto& info) { return info.param.name; });

// The question comes in the language of the Qt translations installed, as the program installs
// them for its language: Chinese text and caption in the Chinese program.
TEST(SaveDialogLanguage, TheOverwriteQuestionFollowsTheInstalledTranslations)
{
    testsupport::App();
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QLocale(QLocale::Chinese, QLocale::China), "qt", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&chinese);
    const auto uninstall = qScopeGuard([&chinese] { QCoreApplication::removeTranslator(&chinese); });
    testsupport::TempDir folder;
    const std::string path = folder.write("frames.csv", "old");
    kit::CFileDialog dialog(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT, kSaveFilter);
    const testsupport::ModalAnswers answers({Reply{path}, Reply{"", QMessageBox::Yes}});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.seen()[1].text, "frames.csv 已存在。\n您想要替换它吗？");
    EXPECT_EQ(answers.seen()[1].title, "另存为");
}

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
