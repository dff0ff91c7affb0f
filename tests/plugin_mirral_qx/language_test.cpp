// The plug-in's language files: PLUGIN_SetLanguage installs the file named after the plug-in and
// the main program's file name, only from the plug-in's folder; both files carry every dialog,
// control and string of the built-in resources.
#include "PluginFixture.h"

#include "NestedXml.h"

#include "kit/xml_node.h"
#include "plugin_mirral_qxIds.h"
#include "name_share/Helpers.h"

#include <filesystem>
#include <map>
#include <set>

namespace {

using plugintest::PluginTest;

// The English file is taken from the source tree's distribution folder and the Chinese one from
// the program folder; both are copied into the test's folder, which the plug-in treats as its own
// folder.
const std::string kEnglishFile = std::string(KORVANE_SOURCE_DIR) + "/dist/plugin/plugin_mirral_qx_English.xml";
const std::string kChineseFile = std::string(KORVANE_APP_DIR) + "/plugin/plugin_mirral_qx_Chinese.xml";

class LanguageTest : public PluginTest {
protected:
    LanguageTest()
    {
        // Each file is stored under the plug-in's prefix, so PLUGIN_SetLanguage("English.xml") has
        // to find plugin_mirral_qx_English.xml here.
        std::filesystem::copy_file(kEnglishFile, folder.file("plugin_mirral_qx_English.xml"));
        std::filesystem::copy_file(kChineseFile, folder.file("plugin_mirral_qx_Chinese.xml"));
    }

    // Reads the caption through whatever resource manager is installed at the time, so it shows
    // the language file loaded last.
    std::string Caption(UINT dialog) { return kit::XTPResourceManager()->LoadDialogTemplate(dialog)->caption; }
};

// No language has been set when the test starts, so the first check sees the built-in texts; the
// later checks show that a name with no matching file keeps the texts already loaded.
TEST_F(LanguageTest, TheFileOfTheProgramsLanguageChangesTheTextsUntilAnotherLoads)
{
    EXPECT_EQ(name_share::LoadResString(IDS_OPEN_DEVICE_ERROR), "打开设备错误\n");
    PLUGIN_SetLanguage("English.xml");
    EXPECT_EQ(name_share::LoadResString(IDS_OPEN_DEVICE_ERROR), "Could not open the device.\n");
    EXPECT_EQ(Caption(IDD_FILTER), "Acceptance Filter");
    PLUGIN_SetLanguage("German.xml");  // no such file: the English texts stay
    EXPECT_EQ(name_share::LoadResString(IDS_MODE_LISTEN_ONLY), "Listen only");
    PLUGIN_SetLanguage("Chinese.xml");
    EXPECT_EQ(name_share::LoadResString(IDS_MODE_LISTEN_ONLY), "只听模式");
    // The expected caption keeps the trailing space that the resources carry.
    EXPECT_EQ(Caption(IDD_OPEN_DEVICE), "打开设备 ");
}

TEST_F(LanguageTest, ANameWithAFolderPartChangesNothing)
{
    // The decoys make each refused name point at a real file: "sub/../English.xml" with the prefix
    // resolves to the English.xml copied below, and "/English.xml" resolves to the file inside
    // plugin_mirral_qx_/. The texts can only stay unchanged if the name is rejected.
    std::filesystem::create_directory(folder.path() / "plugin_mirral_qx_sub");
    std::filesystem::copy_file(kEnglishFile, folder.file("English.xml"));
    std::filesystem::create_directory(folder.path() / "plugin_mirral_qx_");
    std::filesystem::copy_file(kEnglishFile, folder.file("plugin_mirral_qx_/English.xml"));
    // An empty name would name the plug-in's prefix alone, which is the folder created above, and
    // "." and ".." only name folder entries.
    for (const char* name : {"sub/../English.xml", "/English.xml", "..", ".", ""}) {
        PLUGIN_SetLanguage(name);
        EXPECT_EQ(name_share::LoadResString(IDS_MODE_NORMAL), "正常模式") << name;
    }
    // A null name must be refused without a crash and without any change.
    PLUGIN_SetLanguage(nullptr);
    EXPECT_EQ(name_share::LoadResString(IDS_MODE_NORMAL), "正常模式");
}

TEST_F(LanguageTest, ADamagedFileChangesNothing)
{
    // The first file stops before its element is closed, and the second has a root other than
    // resource.
    folder.write("plugin_mirral_qx_Broken.xml", "<resource CompactMode=\"1\"><string id=\"61451\" value=\"x\"");
    folder.write("plugin_mirral_qx_Other.xml", "<language><string id=\"61451\" value=\"x\"/></language>");
    folder.write("plugin_mirral_qx_Deep.xml", testsupport::NestedBehindAComment());
    // English is loaded first, so each failed load must also leave English in place and not fall
    // back to the built-in texts.
    PLUGIN_SetLanguage("English.xml");
    PLUGIN_SetLanguage("Broken.xml");
    PLUGIN_SetLanguage("Other.xml");
    PLUGIN_SetLanguage("Deep.xml");
    EXPECT_EQ(name_share::LoadResString(IDS_MODE_NORMAL), "Normal");
}

TEST_F(LanguageTest, DialogsOpenedAfterASwitchShowTheNewTexts)
{
    PluginChannel& channel = Prepared(0, 0);
    PLUGIN_SetLanguage("English.xml");
    std::string caption, firstColumn;
    // OnNextDialog runs the callback on the next modal that opens. It reads the title and the
    // first column header, then presses OK so that PLUGIN_Reference can return.
    answers.OnNextDialog([&](QWidget* modal) {
        caption = modal->windowTitle().toStdString();
        firstColumn = modal->findChild<QAbstractItemView*>()->model()->headerData(0, Qt::Horizontal).toString().toStdString();
        testsupport::Button(modal, "OK")->click();
    });
    PLUGIN_Reference(&channel);
    EXPECT_EQ(caption, "Device Parameters");
    EXPECT_EQ(firstColumn, "No.");
}

// The ids of the elements of one kind under a resource root, and of each dialog its controls'
// ids and classes in order.
struct ResourceIds {
    // A set, so a string id that appears twice in a file collapses and counts once.
    std::set<std::string> strings;
    // Maps each dialog id to its controls as "id class" entries in file order, so a control that
    // is reordered, renamed or reclassed shows up as a difference.
    std::map<std::string, std::vector<std::string>> dialogs;
};

ResourceIds ReadIds(kit::CXTPPropExchangeXMLNode& root)
{
    ResourceIds ids;
    std::string id, className;
    for (const auto& element : root.GetEnumerator("string")) {
        element->ReadAttribute("id", id);
        ids.strings.insert(id);
    }
    for (const auto& dialog : root.GetEnumerator("dialog")) {
        dialog->ReadAttribute("id", id);
        // operator[] creates the entry on first use, so two dialogs with the same id add their
        // controls to one list.
        auto& controls = ids.dialogs[id];
        for (const auto& control : dialog->GetEnumerator("control")) {
            std::string controlId;
            control->ReadAttribute("id", controlId);
            control->ReadAttribute("class", className);
            controls.push_back(controlId + " " + className);
        }
    }
    return ids;
}

TEST(LanguageFiles, CarryEveryDialogControlAndStringOfTheBuiltInResources)
{
    kit::CXTPPropExchangeXMLNode builtIn(TRUE, nullptr, "resource");
    // Each tree is used only after both the load and OnBeforeExchange succeed.
    ASSERT_TRUE(builtIn.LoadFromString(PluginMirralQxResourceXml()) && builtIn.OnBeforeExchange());
    const ResourceIds expected = ReadIds(builtIn);
    // Expecting three dialogs keeps an empty parse from matching empty translation files.
    EXPECT_EQ(expected.dialogs.size(), 3u);
    for (const std::string& file : {kEnglishFile, kChineseFile}) {
        SCOPED_TRACE(file);
        kit::CXTPPropExchangeXMLNode root(TRUE, nullptr, "resource");
        ASSERT_TRUE(root.LoadFromFile(file) && root.OnBeforeExchange());
        const ResourceIds ids = ReadIds(root);
        EXPECT_EQ(ids.strings, expected.strings);
        EXPECT_EQ(ids.dialogs, expected.dialogs);
    }
}

}  // namespace
