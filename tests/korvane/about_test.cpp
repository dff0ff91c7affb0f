/*
 * Opens the About dialog modally from its resource template and checks what it shows, both in the
 * built-in Chinese resources and with an English language file installed, and checks the
 * template's items. Resources are loaded once for the suite, and each test removes any installed
 * resource manager as it ends, so the next case starts from the built-in resources.
 */
#include "AboutDlg.h"
#include "Resources.h"

#include "QtApp.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Shown {
    std::string caption;
    std::string version;
    std::string text;
    std::string ok;
};

// Opens the About box, notes what it shows and closes it with its OK button.
Shown RunAbout()
{
    Shown shown;
    CAboutDlg dialog;
    // A zero-delay single shot runs once DoModal's loop is running and the widgets exist. Clicking
    // OK ends that loop with IDOK.
    QTimer::singleShot(0, [&] {
        shown.caption = dialog.GetWidget()->windowTitle().toStdString();
        shown.text = dialog.GetDlgItemText(1002);
        shown.version = dialog.GetDlgItemText(1025);
        auto* ok = dialog.GetDlgItemAs<QPushButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        shown.ok = ok->text().toStdString();
        EXPECT_TRUE(ok->isDefault());
        ok->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    return shown;
}

class AboutTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::App();
        ASSERT_TRUE(LoadKorvaneResources());
    }
    void TearDown() override { kit::SetResourceManager(nullptr); }
};

struct LanguageCase {
    const char* name;
    const char* languageFile;  // empty: the built-in resources
    Shown expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class AboutLanguageTest : public AboutTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(AboutLanguageTest, OpensFromItsTemplateInTheInstalledLanguage)
{
    // An empty path installs no manager, so the built-in resources answer.
    if (*GetParam().languageFile) {
        ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(GetParam().languageFile)));
    }
    const Shown shown = RunAbout();
    const Shown& expected = GetParam().expected;
    EXPECT_EQ(shown.caption, expected.caption);
    EXPECT_EQ(shown.text, expected.text);
    EXPECT_EQ(shown.version, expected.version);
    EXPECT_EQ(shown.ok, expected.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AboutLanguageTest,
    testing::Values(LanguageCase{"built_in_chinese", "", {"关于 Korvane", "2.20", "Korvane    版本: ", "确定"}},
                    LanguageCase{"english_file", KORVANE_SOURCE_DIR "/tests/korvane/data/about_en.xml",
                                 {"About Korvane", "2.20", "Korvane    Version: ", "OK"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(AboutTest, TemplateHoldsIconTextsButtonAndFrameInOrder)
{
    // The template's five items must come in this order: an icon using resource 128, text 1002,
    // version 1025, OK, then the frame.
    const kit::DLGTEMPLATEINFO* about = kit::XTPResourceManager()->LoadDialogTemplate(CAboutDlg::IDD);
    ASSERT_NE(about, nullptr);
    ASSERT_EQ(about->count, 5);
    EXPECT_EQ(about->items[0].resource, 128);
    EXPECT_EQ(about->items[0].style & 0x1F, 3u);  // icon
    EXPECT_EQ(about->items[1].id, 1002);
    EXPECT_EQ(about->items[2].id, 1025);
    EXPECT_EQ(about->items[3].id, IDOK);
    EXPECT_EQ(about->items[4].style & 0x1F, 8u);  // grey frame
}

}  // namespace
