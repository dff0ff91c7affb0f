// The channel set-up dialog: which device indexes and channels it offers, the bit rate and
// timing bytes it opens with, and what OK builds and records.
#include "ShellFixture.h"

#include "DlgPrepareChannel.h"

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>

namespace {

// One device of type 4 named Pair; a bitmap word of 0x3 leaves an index full below, so each index
// has two channels in these tests.
constexpr const char* kPair = "[DEVICEINFO]\r\nCOUNT=1\r\n1=Pair|4|2|direct.so\r\n";

// The item data of each entry in list order, not its text; an empty list gives an empty vector.
std::vector<int> Entries(const QComboBox* list)
{
    std::vector<int> data;
    for (int i = 0; i < list->count(); ++i) data.push_back(list->itemData(i).toInt());
    return data;
}

class PrepareChannelTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(kPair);
    }

    // The dialog reads the in-use bitmaps and the saved set-up when it is created, so each test
    // sets them before calling Open; a second call replaces the first dialog.
    CDlgPrepareChannel& Open()
    {
        dialog = std::make_unique<CDlgPrepareChannel>(*global, global->GetDevice(0));
        EXPECT_TRUE(dialog->Create(CDlgPrepareChannel::IDD));
        return *dialog;
    }

    QComboBox* List(int id) { return dialog->GetDlgItemAs<QComboBox>(id); }
    bool Enabled(int id) { return dialog->GetDlgItem(id)->isEnabled(); }

    // One word per device index of type 4: bit k set means channel k of that index is taken.
    uint32_t* InUseWords() { return global->GetChannelBitmap(4); }

    std::unique_ptr<CDlgPrepareChannel> dialog;
};

TEST_F(PrepareChannelTest, OffersOnlyFreeIndexesAndChannels)
{
    // A partly taken index is still offered, and its channel list leaves out only the taken
    // channel 0.
    InUseWords()[0] = 0x1;  // channel 0 of index 0 open
    Open();
    EXPECT_EQ(Entries(List(IDC_CHANNEL_DEVICE_INDEX)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Entries(List(IDC_CHANNEL_INDEX)), std::vector<int>{1});
    EXPECT_EQ(dialog->GetWindowText(), "选择设备 - Pair");
}

TEST_F(PrepareChannelTest, AFullIndexIsNotOfferedAndAnotherIndexListsItsOwnChannels)
{
    // Index 0 is full and index 2 has channel 1 taken, so the first index offered is 1, with both
    // channels free.
    InUseWords()[0] = 0x3;
    InUseWords()[2] = 0x2;
    Open();
    EXPECT_EQ(Entries(List(IDC_CHANNEL_DEVICE_INDEX)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Entries(List(IDC_CHANNEL_INDEX)), (std::vector<int>{0, 1}));
    // Entry 1 is index 2, and its word 0x2 leaves only channel 0; the test calls OnDevIndexChange
    // itself after the choice.
    List(IDC_CHANNEL_DEVICE_INDEX)->setCurrentIndex(1);
    dialog->OnDevIndexChange();
    EXPECT_EQ(Entries(List(IDC_CHANNEL_INDEX)), std::vector<int>{0});
}

TEST_F(PrepareChannelTest, OkIsRefusedWhileNoChannelIsFree)
{
    // Every index full: no index is listed and both OK buttons are off.
    for (int d = 0; d < CCANGlobal::kDeviceIndices; ++d) InUseWords()[d] = 0x3;
    Open();
    EXPECT_EQ(List(IDC_CHANNEL_DEVICE_INDEX)->count(), 0);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_OK_AND_START));
    // OnOK builds no channel, records no device type and leaves the saved timing at its default.
    dialog->OnOK();
    EXPECT_TRUE(dialog->GetChannels().empty());
    EXPECT_EQ(global->Type, -1);
    CanInitConfig saved{};
    global->ReadInitConfig(saved);
    EXPECT_EQ(saved.btr1, DefaultInitConfig().btr1);
}

struct SavedTimingCase {
    const char* name;
    BYTE btr0, btr1;
    // The bit-rate list entry expected to be selected.
    int selected;  // entry of the bit-rate list, -1 none
    bool custom;
};

// gtest prints each case by its name alone.
void PrintTo(const SavedTimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedTimingTest : public PrepareChannelTest, public ::testing::WithParamInterface<SavedTimingCase> {};

TEST_P(SavedTimingTest, OpensWithTheSavedTiming)
{
    // The saved mode 1 is expected back as well, at entry 1 of the mode list.
    const SavedTimingCase& c = GetParam();
    CanInitConfig saved = DefaultInitConfig();
    saved.btr0 = c.btr0;
    saved.btr1 = c.btr1;
    saved.mode = 1;
    global->WriteInitConfig(saved);
    Open();
    EXPECT_EQ(List(IDC_CHANNEL_BAUD)->currentIndex(), c.selected);
    EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_CHANNEL_CUSTOM_BAUD), c.custom ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(Enabled(IDC_CHANNEL_BTR0), c.custom);
    EXPECT_EQ(Enabled(IDC_CHANNEL_BAUD), !c.custom);
    // Two hex digits and the terminator: 0x05 gives "05".
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", c.btr0);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CHANNEL_BTR0), expected);
    EXPECT_EQ(List(IDC_CHANNEL_MODE)->currentIndex(), 1);
}

// 0x03/0x1C matches entry 4; 0x05/0x1C matches no entry, so the dialog opens with custom timing
// checked, the timing field on and the list off.
INSTANTIATE_TEST_SUITE_P(Timings, SavedTimingTest,
                         ::testing::Values(SavedTimingCase{"Listed125k", 0x03, 0x1C, 4, false},
                                           SavedTimingCase{"Unlisted", 0x05, 0x1C, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrepareChannelTest, ChoosingARateWritesItsTimingBytes)
{
    Open();
    // Entry 9 writes BF and FF into the two timing fields.
    List(IDC_CHANNEL_BAUD)->setCurrentIndex(9);
    dialog->OnBaudChange();
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CHANNEL_BTR0), "BF");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CHANNEL_BTR1), "FF");
    // Checking the box does not switch the fields by itself; OnCustomBaud does.
    dialog->CheckDlgButton(IDC_CHANNEL_CUSTOM_BAUD, BST_CHECKED);
    dialog->OnCustomBaud();
    EXPECT_TRUE(Enabled(IDC_CHANNEL_BTR1));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_BAUD));
}

TEST_F(PrepareChannelTest, OkBuildsTheChannelsMarksThemTakenAndSavesTheSetUp)
{
    // Index 0 full makes index 1 the first offered, and the all-channels box builds both of its
    // channels.
    InUseWords()[0] = 0x3;
    Open();
    dialog->CheckDlgButton(IDC_CHANNEL_ALL, BST_CHECKED);
    // The three-digit text 1ff comes out as 0xFF.
    dialog->SetDlgItemText(IDC_CHANNEL_BTR0, "1ff");
    dialog->SetDlgItemText(IDC_CHANNEL_BTR1, "1c");
    List(IDC_CHANNEL_MODE)->setCurrentIndex(1);
    dialog->OnOkAndStart();
    ASSERT_EQ(dialog->GetChannels().size(), 2u);
    EXPECT_TRUE(dialog->IsAutoStart());
    for (int k = 0; k < 2; ++k) {
        const ChannelDescriptor& channel = *dialog->GetChannels()[k];
        EXPECT_EQ(channel.device, global->GetDevice(0));
        EXPECT_EQ(channel.channel.devType, 4);
        EXPECT_EQ(channel.channel.devIndex, 1);
        EXPECT_EQ(channel.channel.canIndex, k);
        EXPECT_EQ(channel.init.btr0, 0xFF);
        EXPECT_EQ(channel.init.btr1, 0x1C);
        EXPECT_EQ(channel.init.mode, 1);
        EXPECT_EQ(channel.init.accMask, 0xFFFFFFFFu);
    }
    // Both channels of index 1 are now marked taken, and the device type and index are recorded.
    EXPECT_EQ(InUseWords()[1], 0x3u);
    CanInitConfig saved{};
    global->ReadInitConfig(saved);
    EXPECT_EQ(saved.btr0, 0xFF);
    EXPECT_EQ(saved.mode, 1);
    EXPECT_EQ(global->Type, 4);
    EXPECT_EQ(global->Index, 1);
}

// As written, a set-up whose settings could not be saved went on without a word: the exit names
// such a file on standard error, and so does the set-up now.
TEST_F(PrepareChannelTest, OkNamesSettingsThatCannotBeSavedOnStandardErrorAndGoesOn)
{
    // A folder under the settings file's name makes the save fail with "Is a directory".
    const std::string settings = folder.file("korvane.ini");
    ASSERT_TRUE(std::filesystem::create_directory(settings));
    Open();
    // Only OnOK's output is captured, so the message comes from the set-up and not the exit.
    testing::internal::CaptureStderr();
    dialog->OnOK();
    const std::string errors = testing::internal::GetCapturedStderr();
    std::filesystem::remove(settings);  // so that the exit saves its settings as usual
    EXPECT_NE(errors.find("korvane: " + settings + " not saved: Is a directory\n"), std::string::npos) << errors;
    // The failed save does not stop the set-up: it still builds its one channel and records the
    // device type.
    EXPECT_EQ(dialog->GetChannels().size(), 1u);
    EXPECT_EQ(global->Type, 4);
}

}  // namespace
