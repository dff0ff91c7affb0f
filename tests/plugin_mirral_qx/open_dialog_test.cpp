// The open-device dialog: the indexes and channels it offers, the settings it opens with, what
// OK prepares and stores, the custom bit rate, and its runs through PLUGIN_PrepareChannel.
#include "DlgOpen.h"
#include "FileSizeLimit.h"
#include "PluginFixture.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::Button;
using plugintest::PluginTest;

class OpenDialogTest : public PluginTest {
protected:
    void TearDown() override
    {
        // Frees any state that OK prepared. A record without a state is left as it is.
        for (PluginChannel& record : out) PLUGIN_DeleteChannel(&record);
        PluginTest::TearDown();
    }

    CDlgOpen& Open(int32_t devType = CGlobal::kDeviceType)
    {
        // Every record gets the device type before the dialog is built with the records, the start
        // flag and the count.
        for (PluginChannel& record : out) record.devType = devType;
        dialog = std::make_unique<CDlgOpen>(out, &startFlag, &count);
        EXPECT_TRUE(dialog->Create(CDlgOpen::IDD));
        return *dialog;
    }

    QComboBox* List(int id) { return dialog->GetDlgItemAs<QComboBox>(id); }
    bool Enabled(int id) { return dialog->GetDlgItem(id)->isEnabled(); }

    std::vector<int> Entries(int id)
    {
        std::vector<int> data;
        // Collects each entry's item data, which holds the index or channel number, not the
        // entry's text.
        for (int i = 0; i < List(id)->count(); ++i) data.push_back(List(id)->itemData(i).toInt());
        return data;
    }

    // One word per device index, with bit n set when CAN channel n is taken.
    CGlobal::ChannelWords& InUse() { return theGlobal.ChannelsInUse(CGlobal::kDeviceType); }

    PluginChannel out[4]{};
    int32_t startFlag = -1;
    int32_t count = 0;
    std::unique_ptr<CDlgOpen> dialog;
};

TEST_F(OpenDialogTest, OffersTheFreeChannelsOfTheFirstIndexThatHasOne)
{
    // Index 0 has channels 0 and 2 taken, leaving 1 and 3 free. Index 1 is full and is left out of
    // the index list.
    InUse()[0] = 0b0101;
    InUse()[1] = 0b1111;
    Open();
    // Building the dialog already sets the start flag to 0.
    EXPECT_EQ(startFlag, 0);
    EXPECT_EQ(dialog->GetWindowText(), "打开设备  - MIRRAL-QX");
    // Index 0, the first with a free channel, is shown, so the channel list holds its free
    // channels 1 and 3.
    EXPECT_EQ(Entries(IDC_DEVICE_INDEX), (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Entries(IDC_CAN_CHANNEL), (std::vector<int>{1, 3}));
    EXPECT_EQ(List(IDC_WORK_MODE)->currentText().toStdString(), "正常模式");
    EXPECT_EQ(List(IDC_BIT_RATE)->count(), 10);
    // The last of the ten rates is 5K, with 5000 bit/s as its data.
    EXPECT_EQ(List(IDC_BIT_RATE)->itemText(9).toStdString(), "5K");
    EXPECT_EQ(List(IDC_BIT_RATE)->itemData(9).toUInt(), 5000u);
}

TEST_F(OpenDialogTest, ChangingTheIndexRefillsTheChannelsAndKeepsTheSettingsShown)
{
    // With index 1's channels 0 and 1 taken, its free channels are 2 and 3.
    InUse()[1] = 0b0011;
    Open();
    dialog->CheckDlgButton(IDC_CUSTOM_BAUD, BST_CHECKED);
    // The handler is called by hand after the box is checked. It enables the custom text and
    // disables the rate list.
    dialog->OnCustomBaud();
    dialog->SetDlgItemText(IDC_CUSTOM_BAUD_TEXT, "83.35");
    List(IDC_WORK_MODE)->setCurrentIndex(1);
    // No index is full here, so list entry 1 is index 1.
    List(IDC_DEVICE_INDEX)->setCurrentIndex(1);
    dialog->OnDeviceIndexChanged();
    EXPECT_EQ(Entries(IDC_CAN_CHANNEL), (std::vector<int>{2, 3}));
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CUSTOM_BAUD_TEXT), "83.35");
    EXPECT_EQ(List(IDC_WORK_MODE)->currentIndex(), 1);
    EXPECT_TRUE(Enabled(IDC_CUSTOM_BAUD_TEXT));
    EXPECT_FALSE(Enabled(IDC_BIT_RATE));
}

TEST_F(OpenDialogTest, WithEveryChannelTakenOkOnlyWarns)
{
    // Every channel of every index is taken, so both lists stay empty.
    InUse().fill(0xF);
    Open();
    EXPECT_EQ(List(IDC_DEVICE_INDEX)->count(), 0);
    EXPECT_EQ(List(IDC_CAN_CHANNEL)->count(), 0);
    // CreateChannels refuses with a single warning and prepares and stores nothing.
    EXPECT_FALSE(dialog->CreateChannels());
    EXPECT_EQ(answers.TakeTexts(), std::vector<std::string>{"请选择设备索引号。"});
    EXPECT_EQ(out[0].state, nullptr);
    EXPECT_FALSE(std::filesystem::exists(theGlobal.IniPath()));
}

struct StoredSettingsCase {
    const char* name;
    // Every field from here to mode follows the same rule: nullptr leaves that key out of the
    // file.
    const char* customBaud;  // nullptr: key missing
    const char* baud;
    const char* mode;
    // The expected text of the selected rate, then of the custom-rate box in kbit/s with one
    // decimal.
    const char* selectedRate;
    const char* customText;
    bool custom;
    int selectedMode;
};

void PrintTo(const StoredSettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSettingsTest : public OpenDialogTest, public ::testing::WithParamInterface<StoredSettingsCase> {};

TEST_P(StoredSettingsTest, OpensWithTheShownChannelsSettings)
{
    const StoredSettingsCase& c = GetParam();
    // Channel 0 of index 0 is taken, so the dialog opens on channel 1, the section written below.
    InUse()[0] = 0b0001;  // the shown channel is index 0, channel 1
    const std::string section = "DevType31_DevIndex0_ChIndex1";
    if (c.customBaud) WriteIni(section, "Custom_Baud", c.customBaud);
    if (c.baud) WriteIni(section, "Baud", c.baud);
    if (c.mode) WriteIni(section, "Mode", c.mode);
    Open();
    EXPECT_EQ(List(IDC_BIT_RATE)->currentText().toStdString(), c.selectedRate);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CUSTOM_BAUD_TEXT), c.customText);
    EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_CUSTOM_BAUD), c.custom ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(Enabled(IDC_CUSTOM_BAUD_TEXT), c.custom);
    EXPECT_EQ(Enabled(IDC_BIT_RATE), !c.custom);
    EXPECT_EQ(List(IDC_WORK_MODE)->currentIndex(), c.selectedMode);
}

// Worked examples: a Baud of 33300 with Custom_Baud=1 shows "33.3" and leaves the list at its
// default 1000K. A mode of 7 or -1 falls back to entry 0. A Baud of -5 read as unsigned wraps to
// 4294967291 bit/s, which shows as 4294967.3 kbit/s.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredSettingsTest,
    ::testing::Values(StoredSettingsCase{"Missing", nullptr, nullptr, nullptr, "1000K", "1000.0", false, 0},
                      StoredSettingsCase{"Custom33k3", "1", "33300", "0", "1000K", "33.3", true, 0},
                      StoredSettingsCase{"Listed250kListenOnly", "0", "250000", "1", "250K", "250.0", false, 1},
                      StoredSettingsCase{"ModeOutsideTheList", "0", "500000", "7", "500K", "500.0", false, 0},
                      StoredSettingsCase{"NegativeMode", "0", "500000", "-1", "500K", "500.0", false, 0},
                      StoredSettingsCase{"NotANumber", "x", "fast", "y", "1000K", "1000.0", false, 0},
                      StoredSettingsCase{"NegativeBaud", "1", "-5", "0", "1000K", "4294967.3", true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenDialogTest, OkAndStartPreparesEveryFreeChannelAndStoresTheShownOne)
{
    // Indexes 0 to 2 are full and index 3 has only channel 0 taken, so index 3 is shown with
    // channels 1, 2 and 3 free.
    InUse()[0] = InUse()[1] = InUse()[2] = 0xF;
    InUse()[3] = 0b0001;
    Open();
    dialog->CheckDlgButton(IDC_ALL_CHANNELS, BST_CHECKED);
    List(IDC_BIT_RATE)->setCurrentIndex(3);
    List(IDC_WORK_MODE)->setCurrentIndex(1);
    // With all channels checked, one record is prepared for each of the three free channels.
    // OK-and-start also sets the start flag to 1.
    dialog->OnOKAndStart();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(startFlag, 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(out[i].state, nullptr);
        EXPECT_EQ(out[i].devType, 31);
        EXPECT_EQ(out[i].devIndex, 3);
        EXPECT_EQ(out[i].canIndex, i + 1);
        EXPECT_EQ(out[i].state->opened, 0);
        EXPECT_EQ(out[i].state->channelCount, 4);
        // List entry 3 is the 250K rate.
        EXPECT_EQ(out[i].state->baud, 250000u);
        CanInitConfig expected{};
        expected.mode = 1;
        EXPECT_EQ(std::memcmp(&out[i].state->init, &expected, sizeof expected), 0);
    }
    // The fourth record is untouched, since only three channels were free.
    EXPECT_EQ(out[3].state, nullptr);
    EXPECT_EQ(InUse()[3], 0xFu);
    // Only the shown channel 1 gets a settings section.
    EXPECT_EQ(testsupport::TempDir::read(theGlobal.IniPath()),
              "[DevType31_DevIndex3_ChIndex1]\r\nCustom_Baud=0\r\nBaud=250000\r\nMode=1\r\n");
}

TEST_F(OpenDialogTest, OkPreparesTheSelectedChannelAtTheCustomRate)
{
    Open();
    // No channel is taken, so entry 2 is channel 2.
    List(IDC_CAN_CHANNEL)->setCurrentIndex(2);
    dialog->CheckDlgButton(IDC_CUSTOM_BAUD, BST_CHECKED);
    dialog->OnCustomBaud();
    dialog->SetDlgItemText(IDC_CUSTOM_BAUD_TEXT, "125.06");
    dialog->OnOK();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(startFlag, 0);
    EXPECT_EQ(out[0].canIndex, 2);
    // "125.06" keeps whole tenths only, giving 125.0 kbit/s or 125000 bit/s.
    EXPECT_EQ(out[0].state->baud, 125000u);
    // Only bit 2 becomes taken.
    EXPECT_EQ(InUse()[0], 0b0100u);
    EXPECT_EQ(Ini("DevType31_DevIndex0_ChIndex2", "Custom_Baud"), "1");
    EXPECT_EQ(Ini("DevType31_DevIndex0_ChIndex2", "Baud"), "125000");
}

// As written, OK stored the three settings one by one: a save cut short (a full disk, a kill)
// left the channel's bit rate of one OK with the mode of the next.
TEST_F(OpenDialogTest, AnOkCutShortLeavesTheStoredSettingsAsTheyWere)
{
    InUse()[0] = 0b0001;  // the shown channel is index 0, channel 1
    const std::string section = "DevType31_DevIndex0_ChIndex1";
    WriteIni(section, "Custom_Baud", "1");
    WriteIni(section, "Baud", "250000");
    WriteIni(section, "Mode", "0");
    const std::string stored = testsupport::TempDir::read(theGlobal.IniPath());
    Open();
    dialog->SetDlgItemText(IDC_CUSTOM_BAUD_TEXT, "1000");
    List(IDC_WORK_MODE)->setCurrentIndex(1);
    {
        // Writes are capped at the size of the current file for this scope. OnOK's new settings
        // cannot all fit, and the file must still read as before, so the three keys are stored all
        // or none.
        testsupport::FileSizeLimit fullDisk(stored.size());
        dialog->OnOK();
    }
    EXPECT_EQ(testsupport::TempDir::read(theGlobal.IniPath()), stored);
}

struct CustomRateCase {
    const char* text;
    uint32_t baud;
};

TEST(CustomBaud, TenthsOfKilobitsCountAndWhatIsNoRateGivesZero)
{
    const CustomRateCase cases[] = {
        {"33.33", 33300},   {"83.35", 83300},   {"125.06", 125000},      {"1000", 1000000}, {"0.05", 0},
        {" 250.5", 250500}, {"12abc", 12000},   {"4294967.2", 4294967200u}, {"4294967.4", 0}, {"1e10", 0},
        {"-5", 0},          {"-0.05", 0},       {"abc", 0},              {"", 0},           {"nan", 0},
        {"inf", 0},
    };
    for (const CustomRateCase& c : cases) EXPECT_EQ(CustomBaudFromText(c.text), c.baud) << c.text;
    // Shown with exactly one decimal, so 1000000 becomes "1000.0".
    EXPECT_EQ(CustomBaudText(33300), "33.3");
    EXPECT_EQ(CustomBaudText(1000000), "1000.0");
    EXPECT_EQ(CustomBaudText(5000), "5.0");
}

// A process locale with a decimal comma (as the language switch may set) changes neither reading
// nor showing a custom rate.
TEST(CustomBaud, ReadAndShownAlikeUnderADecimalCommaLocale)
{
    testsupport::TempDir locales;
    // Builds the locale into a temporary folder, and LOCPATH points setlocale at that folder.
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    setenv("LOCPATH", locales.path().c_str(), 1);
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    if (!switched) GTEST_SKIP() << "de_DE.UTF-8 does not load";
    char shown[16];
    // Formats under the new locale to prove the decimal comma is in force.
    std::snprintf(shown, sizeof shown, "%.1f", 33.3);
    const std::string localeText = shown;
    const uint32_t read = CustomBaudFromText("33.3");
    const std::string text = CustomBaudText(33300);
    // Restored to "C" before any check, so the tests that follow run under "C" whatever the
    // results.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(localeText, "33,3");  // the locale was in force
    EXPECT_EQ(read, 33300u);
    EXPECT_EQ(text, "33.3");
}

struct PrepareRun {
    const char* name;
    // The button's label, the export's expected result, and the start flag it should leave.
    const char* button;
    int32_t result;
    int32_t startFlag;
};

void PrintTo(const PrepareRun& c, std::ostream* os)
{
    *os << c.name;
}

class PrepareChannelTest : public PluginTest, public ::testing::WithParamInterface<PrepareRun> {};

TEST_P(PrepareChannelTest, TheExportReturnsWhatTheDialogPrepared)
{
    const PrepareRun& c = GetParam();
    PluginChannel channels[4]{};
    int32_t flag = -1;
    answers.OnNextDialog([&](QWidget* modal) { Button(modal, c.button)->click(); });
    EXPECT_EQ(PLUGIN_PrepareChannel(31, channels, &flag, nullptr), c.result);
    EXPECT_EQ(flag, c.startFlag);
    // Every record gets the device type, even when Cancel is pressed.
    for (const PluginChannel& record : channels) EXPECT_EQ(record.devType, 31);
    EXPECT_EQ(channels[0].state != nullptr, c.result == 1);
    // OK or OK-and-start marks channel 0 of index 0 taken, and Cancel marks nothing.
    EXPECT_EQ(theGlobal.ChannelsInUse(31)[0], c.result == 1 ? 1u : 0u);
    EXPECT_TRUE(answers.TakeTexts().empty());
    // Frees the state on the runs that prepared one.
    PLUGIN_DeleteChannel(&channels[0]);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PrepareChannelTest,
                         ::testing::Values(PrepareRun{"Ok", "确定", 1, 0}, PrepareRun{"OkAndStart", "确定并启动CAN", 1, 1},
                                           PrepareRun{"Cancel", "取消", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, OkAndStartThatWarnsThenCancelPreparesNothing)
{
    theGlobal.ChannelsInUse(31).fill(0xF);
    PluginChannel channels[4]{};
    int32_t flag = -1;
    answers.OnNextDialog([](QWidget* modal) {
        Button(modal, "确定并启动CAN")->click();  // warns: no device index
        // The warning keeps the dialog open, so Cancel is pressed in the same callback to end it.
        Button(modal, "取消")->click();
    });
    EXPECT_EQ(PLUGIN_PrepareChannel(31, channels, &flag, nullptr), 0);
    EXPECT_EQ(answers.TakeTexts(), std::vector<std::string>{"请选择设备索引号。"});
    EXPECT_EQ(channels[0].state, nullptr);
}

TEST_F(PluginTest, AnotherDeviceTypeGetsAnEmptyDialogThatOnlyCancels)
{
    PluginChannel channels[4]{};
    int32_t flag = -1;
    std::string caption;
    int entries = -1;
    answers.OnNextDialog([&](QWidget* modal) {
        caption = modal->windowTitle().toStdString();
        entries = 0;
        for (QComboBox* list : modal->findChildren<QComboBox*>()) entries += list->count();
        Button(modal, "确定")->click();
        Button(modal, "取消")->click();
    });
    // For device type 4 the caption has no "- MIRRAL-QX" suffix and the lists stay empty. OK can
    // only warn, and the export returns 0.
    EXPECT_EQ(PLUGIN_PrepareChannel(4, channels, &flag, nullptr), 0);
    EXPECT_EQ(caption, "打开设备 ");
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(answers.TakeTexts(), std::vector<std::string>{"请选择设备索引号。"});
    // The device type is still written into the records.
    EXPECT_EQ(channels[0].devType, 4);
    EXPECT_EQ(channels[0].state, nullptr);
}

}  // namespace
