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

TEST_F(AboutTest, OpensFromTheBuiltInChineseTemplate)
{
    const Shown shown = RunAbout();
    EXPECT_EQ(shown.caption, "关于 Korvane");
    EXPECT_EQ(shown.text, "Korvane    版本: ");
    EXPECT_EQ(shown.version, "2.20");
    EXPECT_EQ(shown.ok, "确定");
}

TEST_F(AboutTest, OpensTranslatedWhenALanguageFileIsInstalled)
{
    ASSERT_TRUE(kit::SetResourceManager(new CXTPResourceManagerXMLEx(KORVANE_SOURCE_DIR "/tests/korvane/data/about_en.xml")));
    const Shown shown = RunAbout();
    EXPECT_EQ(shown.caption, "About Korvane");
    EXPECT_EQ(shown.text, "Korvane    Version: ");
    EXPECT_EQ(shown.version, "2.20");
    EXPECT_EQ(shown.ok, "OK");
}

TEST_F(AboutTest, TemplateHoldsIconTextsButtonAndFrameInOrder)
{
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
