/*
 * Checks that CFrmHeaderCtrl, once it takes over the header of an owner-data report list, paints
 * the area past the last column white even though the header's palette is dark, and that one
 * header can be taken over only once. SetUp builds the dialog and list and darkens the palette;
 * PastTheLastColumn then samples one pixel from a grab of the header.
 */
#include "HeaderCtrl.h"

#include "DialogTemplates.h"
#include "QtApp.h"

#include <QHeaderView>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using testsupport::Control;
using testsupport::Pump;
using testsupport::Template;

constexpr WORD kListId = 30;
constexpr DWORD LVS_REPORT = 1, LVS_OWNERDATA = 0x1000;

// A list of two narrow columns under a header that a dark desktop theme colours.
class HeaderCtrlTest : public testing::Test {
public:
    void SetUp() override
    {
        testsupport::App();
        const auto t = Template({Control("SysListView32", kListId, LVS_REPORT | LVS_OWNERDATA | WS_BORDER, "", 0, 0, 200, 120)},
                                WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(dialog.CreateIndirect(t));
        ASSERT_TRUE(list.SubclassDlgItem(kListId, &dialog));
        list.InsertColumn(0, "Row", LVCFMT_CENTER, 40);
        list.InsertColumn(1, "Name", LVCFMT_CENTER, 60);
        // All three roles get grey 40, so the first assertion of the paint test sees a non-white
        // pixel before the takeover.
        QPalette dark = Header()->palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            dark.setColor(role, QColor(40, 40, 40));
        Header()->setPalette(dark);
    }
    void TearDown() override { dialog.DestroyWindow(); }

    QHeaderView* Header() const { return static_cast<QHeaderView*>(list.GetHeaderWidget()); }
    // The colour of the header past its last column, halfway down.
    QColor PastTheLastColumn() const
    {
        Pump();
        const QImage image = Header()->grab().toImage();
        // With columns of 40 and 60 and no scrolling, x is 40 + 60 + 20 = 120, inside the 200-wide
        // list; the EXPECT_LT catches a grab narrower than that before pixelColor reads outside
        // the image.
        const int x = Header()->sectionViewportPosition(1) + Header()->sectionSize(1) + 20;
        EXPECT_LT(x, image.width());
        return image.pixelColor(x, image.height() / 2);
    }

    kit::CDialog dialog;
    kit::CListCtrl list;
};

TEST_F(HeaderCtrlTest, PaintsOntoWhiteWhateverTheDesktopsColours)
{
    ASSERT_NE(PastTheLastColumn(), QColor(Qt::white));  // the theme shows without the header class
    CFrmHeaderCtrl header;
    ASSERT_TRUE(header.TakeOver(list));
    EXPECT_EQ(PastTheLastColumn(), QColor(Qt::white));
    EXPECT_EQ(header.GetItemCount(), 2);
}

TEST_F(HeaderCtrlTest, AHeaderIsTakenOverOnce)
{
    CFrmHeaderCtrl first;
    CFrmHeaderCtrl second;
    EXPECT_TRUE(first.TakeOver(list));
    EXPECT_FALSE(second.TakeOver(list));
}

}  // namespace
