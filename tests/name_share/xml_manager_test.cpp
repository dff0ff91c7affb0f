/*
 * Tests for a resource manager that reads strings, menus and dialogs from an XML language file and
 * falls back to the module's own resources. Each test writes a file into a temporary folder and
 * builds a manager on it. It then checks what the manager answers: from the file, from the module,
 * or nothing. Some tests install the manager globally through kit::SetResourceManager and must
 * uninstall it with nullptr at the end, because the installed manager is shared by every later
 * test.
 */
#include "name_share/Helpers.h"
#include "name_share/XTPResourceManagerXMLEx.h"

#include "NestedXml.h"
#include "TempDir.h"
#include "kit/codec.h"
#include "kit/menu.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// The module's own resources that the language files fall back to.
constexpr const char* kModuleXml = R"(<resource CompactMode="1">
  <string id="100" value="module 100"/>
  <string id="101" value="module 101"/>
  <menu id="300"><menuitem caption="Module"><menuitem id="1" caption="Item"/></menuitem></menu>
  <dialog id="400" style="0" caption="module dialog"/>
</resource>)";

class XmlManagerTest : public testing::Test {
protected:
    // Runs once for the whole suite, before any test, so every manager built later has the
    // module's ids 100, 101, 300 and 400 to fall back to.
    static void SetUpTestSuite() { ASSERT_TRUE(kit::LoadModuleResources(kModuleXml)); }

    // A manager on a file holding body inside a compact "resource" root.
    std::unique_ptr<CXTPResourceManagerXMLEx> Manager(const std::string& body, const std::string& root = R"(<resource CompactMode="1">)")
    {
        // The default root carries CompactMode="1", where values sit in attributes. Tests that
        // pass "<resource>" get the element form, where values sit in child elements.
        const std::string file = folder_.write("lang.xml", root + body + "</resource>");
        return std::make_unique<CXTPResourceManagerXMLEx>(file);
    }

    std::string String(CXTPResourceManagerXMLEx& manager, UINT id)
    {
        std::string text = "<unset>";
        return manager.LoadString(&text, id) ? text : "<none>";
    }

    TempDir folder_;
};

struct StringCase {
    const char* name;
    std::string body;
    UINT id;
    std::string expected;
};

// Makes gtest print only the case name in failure messages instead of the whole struct.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class StringLookupTest : public XmlManagerTest, public testing::WithParamInterface<StringCase> {};

TEST_P(StringLookupTest, AnswersFromTheFileOrTheModule)
{
    // GetParam().body is placed inside the compact root, so every case tests the attribute form.
    auto manager = Manager(GetParam().body);
    ASSERT_TRUE(manager->IsValid());
    EXPECT_EQ(String(*manager, GetParam().id), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, StringLookupTest,
    testing::Values(StringCase{"escapes", R"(<string id="100" value="a\nb\tc\\d\re"/>)", 100, "a\nb\tc\\d\re"},
                    StringCase{"backslash_at_end", R"(<string id="100" value="ab\"/>)", 100, "ab\\"},
                    StringCase{"unknown_escape_kept", R"(<string id="100" value="a\qb"/>)", 100, "a\\qb"},
                    StringCase{"without_value_is_found_and_unchanged", R"(<string id="100"/>)", 100, "<unset>"},
                    StringCase{"leading_zero_is_another_id", R"(<string id="0100" value="x"/>)", 100, "module 100"},
                    StringCase{"blank_in_id_is_another_id", R"(<string id=" 100" value="x"/>)", 100, "module 100"},
                    StringCase{"first_match_wins", R"(<string id="101" value="one"/><string id="101" value="two"/>)", 101, "one"},
                    StringCase{"missing_id_from_module", R"(<string id="7" value="x"/>)", 101, "module 101"},
                    StringCase{"in_neither", "", 99999, "<none>"},
                    StringCase{"xml_entities", R"(<string id="100" value="&quot;&lt;&amp;&gt;"/>)", 100, "\"<&>"}),
    [](const auto& info) { return info.param.name; });

TEST_F(XmlManagerTest, LoadResStringGivesEmptyTextForAStringWithoutValue)
{
    // release() gives the manager to the global slot. The call at the end uninstalls it again, so
    // later tests see only the module.
    ASSERT_TRUE(kit::SetResourceManager(Manager(R"(<string id="100"/>)").release()));
    // LoadString leaves its buffer untouched for a string without a value, yet LoadResString still
    // returns an empty text rather than falling back to the module.
    EXPECT_EQ(name_share::LoadResString(100), "");
    EXPECT_EQ(name_share::LoadResString(101), "module 101");
    kit::SetResourceManager(nullptr);
}

TEST_F(XmlManagerTest, ElementFormReadsValuesFromChildElements)
{
    // The plain root has no CompactMode, so a string's text comes from its child <value> element.
    // A string without one is found but gives no text.
    auto manager = Manager(R"(<string id="100"/><string id="101"><value>from element</value></string>)", "<resource>");
    ASSERT_TRUE(manager->IsValid());
    EXPECT_EQ(String(*manager, 100), "<unset>");
    EXPECT_EQ(String(*manager, 101), "from element");
}

TEST_F(XmlManagerTest, MenuItemsCarryPopupSeparatorAndEndFlags)
{
    const std::string file = folder_.write("menu.xml", R"(<resource CompactMode="1"><menu id="300">
        <menuitem caption="&amp;File"><menuitem id="10" caption="Open"/><menuitem caption="no id"/><menuitem id="11" caption="Exit"/></menuitem>
        <menuitem caption="View"><menuitem id="70000" caption="Wide id"/></menuitem>
      </menu></resource>)");
    // Reads the file as a node tree directly, so the flat item list can be checked before LoadMenu
    // turns it into a menu.
    CXTPPropExchangeXMLNodeEx root(TRUE, nullptr, "resource");
    ASSERT_TRUE(root.LoadFromFile(file) && root.OnBeforeExchange());
    std::vector<kit::MENUITEMTEMPLATEINFO> items;
    kit::ReadMenuItems(*kit::FindById(root, "menu", 300), items);
    struct Expected {
        WORD flags;
        WORD id;
        const char* caption;
    };
    // An item with children is a popup, an item without an id is a separator, and the last item at
    // each level carries MF_END. The last top-level item is both a popup and the end. An id of
    // 70000 is cut to a WORD: 70000 − 65536 = 4464.
    const Expected expected[] = {{kit::MF_POPUP, 0, "&File"},  {0, 10, "Open"},
                                 {kit::MF_SEPARATOR, 0, "no id"}, {kit::MF_END, 11, "Exit"},
                                 {kit::MF_POPUP | kit::MF_END, 0, "View"}, {kit::MF_END, static_cast<WORD>(70000), "Wide id"}};
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].flags, expected[i].flags) << i;
        EXPECT_EQ(items[i].id, expected[i].id) << i;
        EXPECT_EQ(items[i].caption, expected[i].caption) << i;
    }

    CXTPResourceManagerXMLEx manager(file);
    kit::CMenu menu;
    ASSERT_TRUE(manager.LoadMenu(&menu, 300));
    // The menu has two top-level popups. In the first popup, "Exit" (id 11) is the third item
    // because the separator counts as an item.
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    EXPECT_EQ(menu.GetSubMenu(0)->GetItems()[2].id, 11u);
}

TEST_F(XmlManagerTest, MenusMissingOrEmptyComeFromTheModule)
{
    // An empty menu element, a menu whose id "0300" does not match 300, and no menu at all each
    // lead to the module's menu 300.
    for (const char* body : {R"(<menu id="300"/>)", R"(<menu id="0300"><menuitem id="5" caption="x"/></menu>)", ""}) {
        auto manager = Manager(body);
        kit::CMenu menu;
        ASSERT_TRUE(manager->LoadMenu(&menu, 300)) << body;
        EXPECT_EQ(menu.GetItems()[0].caption, "Module") << body;
    }
    kit::CMenu menu;
    // Id 301 exists in neither the file nor the module, so LoadMenu fails.
    EXPECT_FALSE(Manager("")->LoadMenu(&menu, 301));
}

TEST_F(XmlManagerTest, MenusAreBuiltAnewOnEveryRequest)
{
    auto manager = Manager(R"(<menu id="300"><menuitem id="5" caption="x"/></menu>)");
    kit::CMenu first, second;
    ASSERT_TRUE(manager->LoadMenu(&first, 300));
    ASSERT_TRUE(manager->LoadMenu(&second, 300));
    // Destroying the first menu must leave the second intact, which shows each call builds a
    // separate menu.
    first.DestroyMenu();
    EXPECT_EQ(second.GetItems()[0].caption, "x");
}

TEST_F(XmlManagerTest, DialogTakesTheDefaultsOfMissingAttributes)
{
    // The first control has no attributes at all. The edit control's style is written as a signed
    // decimal; -2147483648 read as a 32-bit unsigned value is 0x80000000.
    auto manager = Manager(R"(<dialog id="500"><control/><control class="EDIT" id="1001" style="-2147483648" styleex="512"
        caption="c" position="1, 2, 3, 4"/></dialog>)");
    const kit::DLGTEMPLATEINFO* dialog = manager->LoadDialogTemplate(500);
    ASSERT_NE(dialog, nullptr);
    // The dialog element has no style, font or caption, so it takes the defaults checked here.
    EXPECT_EQ(dialog->style, 0x40u);
    EXPECT_EQ(dialog->fontFace, "MS Sans Serif");
    EXPECT_EQ(dialog->fontSize, 8);
    EXPECT_EQ(dialog->caption, "");
    EXPECT_EQ(dialog->count, 2);
    const auto& plain = dialog->items[0];
    // A control without attributes gets a default style, the class "STATIC", the id 0xFFFF and a
    // zero-sized position.
    EXPECT_EQ(plain.style, 0x50020000u);
    EXPECT_EQ(plain.className, "STATIC");
    EXPECT_EQ(plain.id, 0xFFFF);
    EXPECT_EQ(plain.cx, 0);
    const auto& edit = dialog->items[1];
    EXPECT_EQ(edit.style, 0x80000000u);
    EXPECT_EQ(edit.exStyle, 512u);
    EXPECT_EQ(edit.className, "EDIT");
    EXPECT_EQ(edit.id, 1001);
    EXPECT_EQ(edit.caption, "c");
    EXPECT_EQ((std::vector<int>{edit.x, edit.y, edit.cx, edit.cy}), (std::vector<int>{1, 2, 3, 4}));
}

struct PositionCase {
    const char* name;
    const char* position;
    std::vector<int> expected;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class DialogPositionTest : public XmlManagerTest, public testing::WithParamInterface<PositionCase> {};

TEST_P(DialogPositionTest, ReadsFourCIntegers)
{
    // The dialog has style="1" so that only the position attribute is under test.
    auto manager = Manager(std::string(R"(<dialog id="500" style="1" position=")") + GetParam().position + R"("/>)");
    const kit::DLGTEMPLATEINFO* dialog = manager->LoadDialogTemplate(500);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ((std::vector<int>{dialog->x, dialog->y, dialog->cx, dialog->cy}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, DialogPositionTest,
    testing::Values(PositionCase{"decimal", "10, 20, 300, 40", {10, 20, 300, 40}},
                    PositionCase{"hex_and_octal", "0x10, 010, -3, 4", {16, 8, -3, 4}},
                    PositionCase{"no_blanks", "1,2,3,4", {1, 2, 3, 4}},
                    PositionCase{"octal_08_is_malformed", "10, 08, 5, 5", {0, 0, 0, 0}},
                    PositionCase{"three_numbers", "10, 20, 30", {0, 0, 0, 0}},
                    PositionCase{"blank_before_comma", "10 , 20, 30, 40", {0, 0, 0, 0}},
                    PositionCase{"words", "a, b, c, d", {0, 0, 0, 0}},
                    PositionCase{"beyond_16_bits", "40000, -40000, 65536, 5", {-25536, 25536, 0, 5}}),
    [](const auto& info) { return info.param.name; });

TEST_F(XmlManagerTest, ControlWithAResourceHasAnOrdinalTitle)
{
    // A positive resource attribute replaces the caption with a single blank and keeps the number.
    // The −4 on the second control leaves its caption as written.
    auto manager = Manager(R"(<dialog id="500" style="1"><control class="STATIC" caption="hidden" resource="130" style="3"/>
        <control caption="kept" resource="-4"/></dialog>)");
    const auto* dialog = manager->LoadDialogTemplate(500);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->items[0].resource, 130);
    EXPECT_EQ(dialog->items[0].caption, " ");
    EXPECT_EQ(dialog->items[1].caption, "kept");
}

TEST_F(XmlManagerTest, DialogsAreCachedUntilClose)
{
    auto manager = Manager(R"(<dialog id="400" style="1" caption="file dialog"/>)");
    const auto* first = manager->LoadDialogTemplate(400);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->caption, "file dialog");
    // A second request returns the same cached template pointer rather than parsing the file
    // again.
    EXPECT_EQ(manager->LoadDialogTemplate(400), first);
    // After Close the manager is no longer valid, and both dialogs and strings come from the
    // module again. The module's dialog 400 replaces the file's, and 401 exists nowhere.
    manager->Close();
    EXPECT_FALSE(manager->IsValid());
    const auto* module = manager->LoadDialogTemplate(400);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->caption, "module dialog");
    EXPECT_EQ(String(*manager, 100), "module 100");
    EXPECT_EQ(manager->LoadDialogTemplate(401), nullptr);
}

TEST_F(XmlManagerTest, AtMost65535ControlsAreRead)
{
    std::string body = R"(<dialog id="500" style="1">)";
    // Writes 100000 controls so that the count has to be capped at 65535, the largest value the
    // count holds.
    for (int i = 0; i < 100000; ++i) body += R"(<control id="5"/>)";
    auto manager = Manager(body + "</dialog>");
    const auto* dialog = manager->LoadDialogTemplate(500);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->count, 65535);
    EXPECT_EQ(dialog->items.size(), 65535u);
}

TEST_F(XmlManagerTest, EncodingOfTheHeaderIsHonoured)
{
    // The file's bytes are GBK, as its XML header declares. The manager must convert the value
    // back to the UTF-8 text compared below.
    const std::string gbk = kit::Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GB2312\"?>"
                                           "<resource CompactMode=\"1\"><string id=\"100\" value=\"关于\"/></resource>");
    CXTPResourceManagerXMLEx manager(folder_.write("gbk.xml", gbk));
    ASSERT_TRUE(manager.IsValid());
    EXPECT_EQ(String(manager, 100), "关于");

    // A leading UTF-8 byte order mark has to be skipped before the root element is parsed.
    CXTPResourceManagerXMLEx bom(folder_.write("bom.xml", "\xEF\xBB\xBF<resource CompactMode=\"1\"><string id=\"100\" value=\"版本\"/></resource>"));
    EXPECT_EQ(String(bom, 100), "版本");
}

TEST_F(XmlManagerTest, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    // The parser steps over a character by the length its first byte announces: a broken
    // character must not swallow the quote after it, nor a cut one the end of the text.
    CXTPResourceManagerXMLEx manager(folder_.write(
        "broken.xml", "<resource CompactMode=\"1\"><string id=\"100\" value=\"a\xE8\"/><string id=\"101\" value=\"b\"/></resource>\xE8"));
    ASSERT_TRUE(manager.IsValid());
    // The lone lead byte becomes the replacement character and the closing quote still ends the
    // value, so string 101 is parsed intact.
    EXPECT_EQ(String(manager, 100), "a\xEF\xBF\xBD");
    EXPECT_EQ(String(manager, 101), "b");
}

struct BadFileCase {
    const char* name;
    std::string content;  // "<missing>": no file at all
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public XmlManagerTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedAndThePreviousManagerStays)
{
    auto good = Manager(R"(<string id="100" value="installed"/>)");
    ASSERT_TRUE(kit::SetResourceManager(good.release()));
    // For "<missing>", folder_.file only forms a path without writing anything, so the manager is
    // given a path to a file that does not exist.
    const std::string path = GetParam().content == "<missing>" ? folder_.file("none.xml") : folder_.write("bad.xml", GetParam().content);
    auto* bad = new CXTPResourceManagerXMLEx(path);
    // Every bad file is refused, yet the manager still answers from the module.
    EXPECT_FALSE(bad->IsValid());
    EXPECT_EQ(String(*bad, 100), "module 100");
    // SetResourceManager rejects an invalid manager and keeps the one installed just before.
    EXPECT_FALSE(kit::SetResourceManager(bad));
    EXPECT_EQ(name_share::LoadResString(100), "installed");
    kit::SetResourceManager(nullptr);
    EXPECT_EQ(name_share::LoadResString(100), "module 100");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    testing::Values(BadFileCase{"missing", "<missing>"}, BadFileCase{"empty", ""},
                    BadFileCase{"not_well_formed",
                                R"(<resource CompactMode="1"><string id="100" value="x"></resource>)"},
                    BadFileCase{"other_root", R"(<resources CompactMode="1"><string id="100" value="x"/></resources>)"},
                    BadFileCase{"binary", std::string("\x00\x01\x02\xFF", 4)},
                    BadFileCase{"lone_brackets", std::string(200000, '<')},
                    BadFileCase{"deep_elements",
                                [] {
                                    std::string s = "<resource>";
                                    for (int i = 0; i < 100000; ++i) s += "<a>";
                                    for (int i = 0; i < 100000; ++i) s += "</a>";
                                    return s + "</resource>";
                                }()},
                    BadFileCase{"deep_behind_a_comment", testsupport::NestedBehindAComment()}),
    [](const auto& info) { return info.param.name; });

}  // namespace
