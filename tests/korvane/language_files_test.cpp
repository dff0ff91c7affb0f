// The shipped language files of korvane against its built-in resources: every string, menu and
// dialog is there with the same ids, controls and format conversions; English has no Chinese
// text and its labels fit their controls.
#include "QtApp.h"
#include "kit/dialog.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One dialog control as ControlOf reads it from the XML attributes.
struct Control {
    int id = 0;
    QString className;
    QString caption;
    unsigned style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

// The elements of a language file that the program asks for by id.
struct LanguageFile {
    std::map<int, QString> strings;
    std::map<int, std::vector<int>> menus;  // the item ids of each menu, popups as 0
    std::map<int, std::vector<Control>> dialogs;
    bool read = false;
};

// A missing or non-numeric id attribute gives 0.
int IdOf(const QXmlStreamReader& xml)
{
    return xml.attributes().value(QStringLiteral("id")).toInt();
}

Control ControlOf(const QXmlStreamReader& xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    // The class is upper-cased, so case differences between files do not fail the class
    // comparison. A style that does not parse gives 0.
    Control c{IdOf(xml), a.value(QStringLiteral("class")).toString().toUpper(), a.value(QStringLiteral("caption")).toString(),
              static_cast<unsigned>(a.value(QStringLiteral("style")).toLongLong())};
    const QStringList position = a.value(QStringLiteral("position")).toString().split(QLatin1Char(','));
    // A position without exactly four comma-separated parts leaves all four fields at zero.
    if (position.size() == 4) {
        c.x = position[0].trimmed().toInt();
        c.y = position[1].trimmed().toInt();
        c.cx = position[2].trimmed().toInt();
        c.cy = position[3].trimmed().toInt();
    }
    return c;
}

LanguageFile Read(const QString& path)
{
    LanguageFile file;
    QFile source(path);
    // A file that cannot be opened returns with read false, which every test asserts against.
    if (!source.open(QIODevice::ReadOnly)) return file;
    QXmlStreamReader xml(&source);
    // -1 means outside any menu or dialog; menuitem and control elements found there are ignored.
    // Each closing tag resets its id back to -1.
    int menu = -1;
    int dialog = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QStringLiteral("menu")) menu = -1;
            if (xml.isEndElement() && xml.name() == QStringLiteral("dialog")) dialog = -1;
            continue;
        }
        const auto name = xml.name();
        if (name == QStringLiteral("string")) {
            file.strings[IdOf(xml)] = xml.attributes().value(QStringLiteral("value")).toString();
        } else if (name == QStringLiteral("menu")) {
            menu = IdOf(xml);
            // Indexing creates the entry, so a menu or dialog with no children still counts as
            // present.
            file.menus[menu];
        } else if (name == QStringLiteral("menuitem") && menu >= 0) {
            file.menus[menu].push_back(IdOf(xml));
        } else if (name == QStringLiteral("dialog")) {
            dialog = IdOf(xml);
            file.dialogs[dialog];
        } else if (name == QStringLiteral("control") && dialog >= 0) {
            file.dialogs[dialog].push_back(ControlOf(xml));
        }
    }
    // Both an XML error and a file lacking strings or dialogs leave read false.
    file.read = !xml.hasError() && !file.strings.empty() && !file.dialogs.empty();
    return file;
}

const QString kBuiltIn = QStringLiteral(KORVANE_SOURCE_DIR "/korvane/res/korvane.xml");

QString Shipped(const char* name)
{
    return QStringLiteral(KORVANE_APP_DIR "/language/") + QString::fromLatin1(name);
}

// The printf conversions of a text, in order.
QStringList Conversions(const QString& text)
{
    // Matches flags, width, precision, a length modifier (I64, ll, l or h) and the conversion
    // letter, with %% counted too. For example, "Sent %d of %5.2f%%" gives %d, %5.2f and %%. A *
    // width is not matched.
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*[0-9]*(\\.[0-9]+)?(I64|ll|l|h)?[diouxXcsfeEgGp%]"));
    QStringList found;
    for (const QRegularExpressionMatch& match : conversion.globalMatch(text)) found << match.captured();
    return found;
}

class LanguageFileTest : public testing::TestWithParam<const char*> {
protected:
    // Read once for the whole suite and shared by both parameters.
    static void SetUpTestSuite() { builtIn = Read(kBuiltIn); }
    static LanguageFile builtIn;
};

LanguageFile LanguageFileTest::builtIn;

TEST_P(LanguageFileTest, LoadsAsTheProgramLoadsIt)
{
    // Loads the file through the program's own resource manager, not just this test's parser.
    CXTPResourceManagerXMLEx manager(Shipped(GetParam()).toStdString());
    EXPECT_TRUE(manager.IsValid());
}

TEST_P(LanguageFileTest, HoldsEveryBuiltInStringWithItsConversions)
{
    const LanguageFile file = Read(Shipped(GetParam()));
    ASSERT_TRUE(builtIn.read && file.read);
    for (const auto& [id, text] : builtIn.strings) {
        const auto found = file.strings.find(id);
        ASSERT_NE(found, file.strings.end()) << "string " << id;
        // The lists must be equal in order, so a translation may neither reorder nor drop a
        // conversion.
        EXPECT_EQ(Conversions(found->second), Conversions(text)) << "string " << id;
        EXPECT_FALSE(found->second.isEmpty()) << "string " << id;
    }
}

TEST_P(LanguageFileTest, HoldsEveryBuiltInMenuWithItsCommands)
{
    const LanguageFile file = Read(Shipped(GetParam()));
    ASSERT_TRUE(builtIn.read && file.read);
    for (const auto& [id, items] : builtIn.menus) {
        const auto found = file.menus.find(id);
        ASSERT_NE(found, file.menus.end()) << "menu " << id;
        // The whole id list is compared, so item order and count must match, with popups as 0.
        EXPECT_EQ(found->second, items) << "menu " << id;
    }
}

TEST_P(LanguageFileTest, HoldsEveryBuiltInDialogWithTheSameControls)
{
    const LanguageFile file = Read(Shipped(GetParam()));
    ASSERT_TRUE(builtIn.read && file.read);
    for (const auto& [id, controls] : builtIn.dialogs) {
        const auto found = file.dialogs.find(id);
        ASSERT_NE(found, file.dialogs.end()) << "dialog " << id;
        // Only the count, ids and classes must match; captions, styles and positions may differ.
        ASSERT_EQ(found->second.size(), controls.size()) << "dialog " << id;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(found->second[i].id, controls[i].id) << "dialog " << id << " control " << i;
            EXPECT_EQ(found->second[i].className, controls[i].className) << "dialog " << id << " control " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest, testing::Values("Chinese.xml", "English.xml"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

TEST(EnglishFile, HasNoChineseText)
{
    QFile file(Shipped("English.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    const QRegularExpressionMatch match = cjk.match(text);
    // On failure, shows up to 80 characters around the first hit, starting 40 before it and
    // clamped at 0.
    EXPECT_FALSE(match.hasMatch()) << "at " << match.capturedStart() << ": "
                                   << text.mid(std::max<qsizetype>(0, match.capturedStart() - 40), 80).toStdString();
}

// Room a check box or radio button takes before its text, and a push button around its text,
// in pixels.
constexpr int kIndicatorRoom = 20;
// Added on both sides of a push button's text, so it counts twice.
constexpr int kButtonMargin = 6;
// The low four style bits hold the button type.
constexpr unsigned kButtonTypeMask = 0xF;
constexpr unsigned kGroupBox = 7;

int TextRoom(const Control& control)
{
    // Only BUTTON controls get extra room; STATIC text is measured bare. Button types 0 and 1 get
    // two margins, and any other type gets the indicator room.
    if (control.className != QStringLiteral("BUTTON")) return 0;
    const unsigned type = control.style & kButtonTypeMask;
    if (type == 0 || type == 1) return 2 * kButtonMargin;
    return kIndicatorRoom;
}

TEST(EnglishFile, LabelsAndButtonsFitTheirControls)
{
    testsupport::App();
    CXTPResourceManagerXMLEx manager(Shipped("English.xml").toStdString());
    const LanguageFile file = Read(Shipped("English.xml"));
    ASSERT_TRUE(file.read);
    for (const auto& [id, controls] : file.dialogs) {
        const kit::DLGTEMPLATEINFO* dialog = manager.LoadDialogTemplate(static_cast<UINT>(id));
        ASSERT_NE(dialog, nullptr) << id;
        // Width is measured in the dialog's own font, and control positions are converted from
        // dialog units to pixels with that same font.
        const QFontMetrics metrics(kit::DialogFont(*dialog));
        const kit::DialogUnits units = kit::DialogUnitsFor(kit::DialogFont(*dialog));
        for (const Control& control : controls) {
            const bool labelled = control.className == QStringLiteral("STATIC") || control.className == QStringLiteral("BUTTON");
            // The group-box test looks only at style bits, so it also skips STATIC controls whose
            // low bits happen to equal 7.
            if (!labelled || control.caption.isEmpty() || (control.style & kButtonTypeMask) == kGroupBox) continue;
            const QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
            // Counts how many lines of text fit in the control's height, at least one. A 30-pixel
            // control with 13-pixel lines allows two lines, so the text may be twice the width.
            // Word wrapping is not modelled.
            const int lines = std::max(1, rect.height() / metrics.height());
            EXPECT_LE(metrics.horizontalAdvance(control.caption) + TextRoom(control), rect.width() * lines)
                << "dialog " << id << " control " << control.id << " \"" << control.caption.toStdString() << "\"";
        }
    }
}

}  // namespace
