// The filter-list dialog: adding, checking and deleting ranges, what OK stores and hands to the
// device, what a reopened dialog shows, and a damaged stored list.
#include "DlgFilter.h"
#include "FileSizeLimit.h"
#include "PluginFixture.h"

#include <QLineEdit>

namespace {

using testsupport::Button;
using plugintest::PluginTest;
using plugintest::Rows;
using plugintest::SelectRow;

// The configuration section where the filter list of device type 31, index 0 is stored.
constexpr const char* kSection = "DevType31_DevIndex0_Filter";

using Table = std::vector<std::vector<std::string>>;

class FilterDialogTest : public PluginTest {
protected:
    CDlgFilter& Open()
    {
        dialog = std::make_unique<CDlgFilter>(&channel);
        EXPECT_TRUE(dialog->Create(CDlgFilter::IDD));
        return *dialog;
    }

    // Adds the range of format with the two texts on channel.
    void Add(int channelPosition, int format, const char* start, const char* end)
    {
        // The channel combo position becomes the channel of the added row. The clear and apply
        // calls use the record's own CAN index instead.
        dialog->GetDlgItemAs<QComboBox>(IDC_FILTER_CHANNEL)->setCurrentIndex(channelPosition);
        dialog->GetDlgItemAs<QComboBox>(IDC_FILTER_FORMAT)->setCurrentIndex(format);
        // Called directly so that the end field is enabled or disabled for the new format before
        // the texts are entered.
        dialog->OnFormatChanged();
        dialog->SetDlgItemText(IDC_FILTER_START, start);
        dialog->SetDlgItemText(IDC_FILTER_END, end);
        dialog->OnAdd();
    }

    Table Shown() { return Rows(dialog->GetDlgItem(IDC_FILTER_LIST)); }

    void SetFiltering(bool on) { dialog->CheckDlgButton(IDC_FILTER_ENABLE, on ? BST_CHECKED : BST_UNCHECKED); }

    std::string Stored() { return testsupport::TempDir::read(theGlobal.IniPath()); }

    // Initialised during the fixture's construction, after the PluginTest constructor has reset
    // the shared state. It is device 0, channel 0.
    PluginChannel& channel = Prepared(0, 0);
    std::unique_ptr<CDlgFilter> dialog;
};

TEST_F(FilterDialogTest, OpensEmptyWithTheFourFormatsAndTheDevicesChannels)
{
    Open();
    EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(IDC_FILTER_CHANNEL)->count(), 4);
    auto* formats = dialog->GetDlgItemAs<QComboBox>(IDC_FILTER_FORMAT);
    ASSERT_EQ(formats->count(), 4);
    EXPECT_EQ(formats->itemText(3).toStdString(), "扩展帧组ID格式");
    EXPECT_FALSE(dialog->GetDlgItem(IDC_FILTER_END)->isEnabled());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FILTER_START), "0");
    EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_FILTER_ENABLE), BST_UNCHECKED);
    EXPECT_TRUE(Shown().empty());
    const auto* list = qobject_cast<QAbstractItemView*>(dialog->GetDlgItem(IDC_FILTER_LIST));
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "过滤格式");
}

TEST_F(FilterDialogTest, AGroupRangeIsOrderedAndAnExplicitOneTakesOnlyTheStart)
{
    Open();
    // Format 1 is a standard group range. Its ends are swapped into order and written back in
    // lower case.
    Add(0, 1, "7FF", "100");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FILTER_START), "100");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FILTER_END), "7ff");
    // Format 2 is an extended explicit id: the end text is ignored and set to the start, and the
    // end field is disabled.
    Add(2, 2, "12345", "0");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FILTER_START), "12345");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_FILTER_END), "12345");
    EXPECT_FALSE(dialog->GetDlgItem(IDC_FILTER_END)->isEnabled());
    EXPECT_EQ(Shown(), (Table{{"0", "标准帧组ID格式", "0x100", "0x7ff"}, {"2", "扩展帧明确ID格式", "0x12345", "0x12345"}}));
    SetFiltering(true);
    dialog->OnOK();
    // Reference 10 clears the device's list first and reference 8 applies it last. Each range is
    // sent as a reference 7 on the channel chosen for its row, here 0 and 2.
    EXPECT_EQ(vci_seam::Take(), (std::vector<std::string>{"SetReference 31 0 0 10", "SetReference 31 0 0 7 0:100-7ff",
                                                          "SetReference 31 0 2 7 1:12345-12345",
                                                          "SetReference 31 0 0 8"}));
}

struct RefusedIdCase {
    const char* name;
    int format;
    const char* start;
    const char* end;
    const char* warning;
};

void PrintTo(const RefusedIdCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedIdTest : public FilterDialogTest, public ::testing::WithParamInterface<RefusedIdCase> {};

TEST_P(RefusedIdTest, AddsNoRowAndNamesTheField)
{
    const RefusedIdCase& c = GetParam();
    Open();
    Add(0, c.format, c.start, c.end);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(answers.TakeTexts(), std::vector<std::string>{c.warning});
}

constexpr const char* kStartWarning = "起始帧ID不是十六进制数（最多8位）。";
constexpr const char* kEndWarning = "结束帧ID不是十六进制数（最多8位）。";

// Ids must be 1 to 8 plain hex digits, with no "0x" prefix and no sign. An empty or blank end is
// refused only for a group format; the start is always checked.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedIdTest,
                         ::testing::Values(RefusedIdCase{"NotHex", 0, "7G", "0", kStartWarning},
                                           RefusedIdCase{"Prefixed", 0, "0x100", "0", kStartWarning},
                                           RefusedIdCase{"Empty", 2, "", "0", kStartWarning},
                                           RefusedIdCase{"NineDigits", 3, "123456789", "1", kStartWarning},
                                           RefusedIdCase{"NegativeEnd", 1, "10", "-1", kEndWarning},
                                           RefusedIdCase{"BlankEnd", 3, "10", " ", kEndWarning}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterDialogTest, BlanksAroundAnIdentifierAndEightDigitsAreTaken)
{
    Open();
    // Surrounding blanks are trimmed, and eight digits, even all zeros, are accepted. The group is
    // then ordered to 0x0–0x1fffffff.
    Add(1, 3, " 1fffffff ", "00000000");
    EXPECT_EQ(Shown(), (Table{{"1", "扩展帧组ID格式", "0x0", "0x1fffffff"}}));
    EXPECT_TRUE(answers.TakeTexts().empty());
}

TEST_F(FilterDialogTest, DeleteRemovesTheSelectedRow)
{
    Open();
    Add(0, 0, "1", "");
    Add(1, 0, "2", "");
    Add(2, 0, "3", "");
    SelectRow(dialog->GetDlgItem(IDC_FILTER_LIST), 1);
    dialog->OnDelete();
    EXPECT_EQ(Shown(), (Table{{"0", "标准帧明确ID格式", "0x1", "0x1"}, {"2", "标准帧明确ID格式", "0x3", "0x3"}}));
    // With the selected row deleted, no row is selected any more, so this second delete must
    // change nothing.
    dialog->OnDelete();  // nothing selected any more
    EXPECT_EQ(Shown().size(), 2u);
    dialog->OnOK();
    EXPECT_EQ(Ini(kSection, "FilterCount"), "2");
    // After the middle row is removed, the row that had channel 2 is stored as the second row,
    // Filter1.
    EXPECT_EQ(Ini(kSection, "Filter1-Channel"), "2");
}

TEST_F(FilterDialogTest, OkWithFilteringOffStoresEveryRowAndOnlyClearsTheDevice)
{
    Open();
    Add(0, 1, "100", "7FF");
    Add(3, 0, "5", "");
    Add(2, 2, "18FEF100", "");
    dialog->OnOK();
    // With filtering off, OK still stores every row but only clears the device's list: no ranges
    // and no apply are sent.
    EXPECT_EQ(vci_seam::Take(), std::vector<std::string>{"SetReference 31 0 0 10"});
    // The exact file shows the key order and CRLF line ends. Every row is stored as a fixed-length
    // hex record followed by its channel.
    EXPECT_EQ(Stored(), "[DevType31_DevIndex0_Filter]\r\nEnableFilter=0\r\nFilterCount=3\r\n"
                        "Filter0=0000000000010000FF07000007\r\nFilter0-Channel=0\r\n"
                        "Filter1=0000000005000000050000000A\r\nFilter1-Channel=3\r\n"
                        "Filter2=0100000000F1FE1800F1FE180F\r\nFilter2-Channel=2\r\n");
}

TEST_F(FilterDialogTest, OkWithFilteringOnAndNoRowsClearsAndApplies)
{
    Open();
    SetFiltering(true);
    dialog->OnOK();
    EXPECT_EQ(vci_seam::Take(), (std::vector<std::string>{"SetReference 31 0 0 10", "SetReference 31 0 0 8"}));
    EXPECT_EQ(Ini(kSection, "EnableFilter"), "1");
    EXPECT_EQ(Ini(kSection, "FilterCount"), "0");
}

TEST_F(FilterDialogTest, CancelAfterAddingRowsChangesNothing)
{
    Open();
    Add(0, 0, "10", "");
    SetFiltering(true);
    dialog->OnCancel();
    EXPECT_TRUE(vci_seam::Take().empty());
    // Cancel must not even create the configuration file.
    EXPECT_FALSE(std::filesystem::exists(theGlobal.IniPath()));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FilterDialogTest, AReopenedDialogShowsTheStoredRowsWithTheirChannels)
{
    Open();
    Add(3, 1, "200", "200");  // a group with equal ends comes back explicit
    Add(1, 3, "100", "1FF");
    dialog->OnOK();
    Open();
    EXPECT_EQ(Shown(), (Table{{"3", "标准帧明确ID格式", "0x200", "0x200"}, {"1", "扩展帧组ID格式", "0x100", "0x1ff"}}));
    EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_FILTER_ENABLE), BST_UNCHECKED);
}

// As written, OK stored the list key by key: a save cut short (a full disk, a kill) left the
// count and the switch of the new list with the rows of the old one.
TEST_F(FilterDialogTest, AnOkCutShortLeavesTheStoredListAsItWas)
{
    Open();
    Add(0, 1, "100", "7FF");
    Add(1, 0, "5", "");
    dialog->OnOK();
    const std::string stored = Stored();
    Open();
    Add(2, 2, "18FEF100", "");
    SetFiltering(true);
    {
        // Limits file writes to the size of the list already stored, so the larger new list cannot
        // be written in full. The stored file must stay exactly as it was.
        testsupport::FileSizeLimit fullDisk(stored.size());
        dialog->OnOK();
    }
    // Discards the device calls made by the interrupted OK, which are not under test here.
    vci_seam::Take();
    EXPECT_EQ(Stored(), stored);
}

struct DamagedListCase {
    const char* name;
    const char* count;
    const char* row1;    // the stored Filter1
    const char* channel1;
    std::size_t rows;    // rows shown
};

void PrintTo(const DamagedListCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedListTest : public FilterDialogTest, public ::testing::WithParamInterface<DamagedListCase> {};

TEST_P(DamagedListTest, LoadingStopsAtTheFirstRowThatDoesNotRead)
{
    const DamagedListCase& c = GetParam();
    WriteIni(kSection, "FilterCount", c.count);
    WriteIni(kSection, "Filter0", "0000000000010000FF07000007");
    WriteIni(kSection, "Filter1", c.row1);
    WriteIni(kSection, "Filter1-Channel", c.channel1);
    WriteIni(kSection, "Filter2", "0000000000010000FF07000007");
    Open();
    EXPECT_EQ(Shown().size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedListTest,
    ::testing::Values(DamagedListCase{"Intact", "3", "0000000000010000FF07000007", "1", 3},
                      DamagedListCase{"WrongChecksum", "3", "0000000000010000FF07000008", "1", 1},
                      DamagedListCase{"WrongLength", "3", "0000000000010000FF070007", "1", 1},
                      DamagedListCase{"NotHex", "3", "zz00000000010000FF07000007", "1", 1},
                      DamagedListCase{"NegativeCount", "-5", "0000000000010000FF07000007", "1", 0},
                      DamagedListCase{"HugeCount", "2000000000", "0000000000010000FF07000007", "1", 3},
                      DamagedListCase{"CountNotANumber", "many", "0000000000010000FF07000007", "1", 0},
                      DamagedListCase{"ChannelNotANumber", "2", "0000000000010000FF07000007", "x", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterDialogTest, AStoredChannelTheDeviceDoesNotHaveIsNotHandedOver)
{
    WriteIni(kSection, "EnableFilter", "1");
    WriteIni(kSection, "FilterCount", "2");
    WriteIni(kSection, "Filter0", "0000000000010000FF07000007");
    WriteIni(kSection, "Filter0-Channel", "9");
    WriteIni(kSection, "Filter1", "0000000000010000FF07000007");
    WriteIni(kSection, "Filter1-Channel", "-1");
    Open();
    // The stored channel 9 is still shown, even though the device has no such channel.
    EXPECT_EQ(Shown()[0][0], "9");
    dialog->OnOK();
    // Neither row's channel exists on the device, so only the clear and the apply are sent.
    EXPECT_EQ(vci_seam::Take(), (std::vector<std::string>{"SetReference 31 0 0 10", "SetReference 31 0 0 8"}));
}

TEST_F(FilterDialogTest, TheListEndsWhenTheDeviceClosesAndTheSwitchStays)
{
    ASSERT_EQ(PLUGIN_OpenChannel(&channel), 1);
    Open();
    Add(0, 0, "10", "");
    SetFiltering(true);
    dialog->OnOK();
    PLUGIN_CloseChannel(&channel);
    // Closing and reopening the channel drops the list, yet the filtering switch keeps its stored
    // state.
    ASSERT_EQ(PLUGIN_OpenChannel(&channel), 1);
    vci_seam::Take();
    Open();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(dialog->IsDlgButtonChecked(IDC_FILTER_ENABLE), BST_CHECKED);
    EXPECT_TRUE(vci_seam::Take().empty());  // nothing handed to the device by opening
}

struct Range {
    int channel;
    int format;
    const char* start;
    const char* end;
};

struct HearingCase {
    const char* name;
    uint32_t baud;  // of the MIRRAL-QX channel; the sender runs at 500 kbit/s
    std::vector<Range> ranges;
    bool filtering;
    std::vector<uint32_t> heard;  // of the sent 0x50, 0x150, 0x250 and extended 0x12345
};

void PrintTo(const HearingCase& c, std::ostream* os)
{
    *os << c.name;
}

class HearingTest : public FilterDialogTest, public ::testing::WithParamInterface<HearingCase> {
protected:
    // Channel 0 of a VirtualCAN-II (device type 4) on the same bus at 500 kbit/s, started.
    void StartSender()
    {
        // A zeroed init with these timing bytes is the sender's 500 kbit/s set-up; only the timing
        // fields are set.
        CanInitConfig init{};
        init.btr0 = 0x00;
        init.btr1 = 0x1C;
        ASSERT_EQ(library->OpenDevice(kSenderType, 0, 0), 1u);
        ASSERT_EQ(library->InitCAN(kSenderType, 0, 0, &init), 1u);
        ASSERT_EQ(library->StartCAN(kSenderType, 0, 0), 1u);
    }

    static constexpr uint32_t kSenderType = 4;
};

TEST_P(HearingTest, TheChannelReceivesWhatItsRateAndFilterListLetPass)
{
    const HearingCase& c = GetParam();
    // Set before the channel is opened so that the rate is used when the device is set up.
    channel.state->baud = c.baud;
    ASSERT_EQ(PLUGIN_OpenChannel(&channel), 1);
    Open();
    for (const Range& range : c.ranges) Add(range.channel, range.format, range.start, range.end);
    SetFiltering(c.filtering);
    dialog->OnOK();
    StartSender();

    CanFrame sent[4]{};
    const uint32_t ids[] = {0x50, 0x150, 0x250, 0x12345};
    for (int i = 0; i < 4; ++i) {
        sent[i].id = ids[i];
        sent[i].isExtended = ids[i] > 0x7FF ? 1 : 0;
        sent[i].dataLen = 1;
    }
    library->Transmit(kSenderType, 0, 0, sent, 4);
    CanFrame received[8]{};
    // Reads at most 8 frames from the plug-in's channel, which is at least twice as many as were
    // sent.
    const int32_t count = library->Receive(CGlobal::kDeviceType, 0, 0, received, 8, 0);
    std::vector<uint32_t> heard;
    for (int32_t i = 0; i < count; ++i) heard.push_back(received[i].id);
    EXPECT_EQ(heard, c.heard);
    library->CloseDevice(kSenderType, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bus, HearingTest,
    ::testing::Values(
        HearingCase{"NoRangesHearsEverything", 500000, {}, true, {0x50, 0x150, 0x250, 0x12345}},
        HearingCase{"StandardGroup", 500000, {{0, 1, "100", "1ff"}}, true, {0x150}},
        HearingCase{"ExtendedExplicitAndStandardExplicit", 500000, {{0, 2, "12345", ""}, {0, 0, "50", ""}}, true,
                    {0x50, 0x12345}},
        HearingCase{"AStandardRangeRefusesTheExtendedIdentifier", 500000, {{0, 1, "0", "7ff"}}, true,
                    {0x50, 0x150, 0x250}},
        HearingCase{"FilteringOffClearsTheList", 500000, {{0, 1, "100", "1ff"}}, false, {0x50, 0x150, 0x250, 0x12345}},
        HearingCase{"ARangeOfAnotherChannelLeavesThisOneOpen", 500000, {{1, 1, "100", "1ff"}}, true,
                    {0x50, 0x150, 0x250, 0x12345}},
        HearingCase{"AnotherBitRateHearsNothing", 250000, {}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, TheFilterExportRunsTheDialogModally)
{
    PluginChannel& channel = Prepared(1, 2);
    // The modal dialog is driven through its visible texts: it picks the format, types "7ff" into
    // every line edit, then presses add, the filtering switch and OK.
    answers.OnNextDialog([](QWidget* modal) {
        QComboBox* formats = testsupport::ComboListing(modal, "标准帧组ID格式");
        formats->setCurrentIndex(formats->findText("标准帧组ID格式"));
        for (QLineEdit* edit : modal->findChildren<QLineEdit*>()) edit->setText("7ff");
        Button(modal, "添加")->click();
        Button(modal, "开启滤波")->click();
        Button(modal, "确定")->click();
    });
    PLUGIN_Filter(&channel);
    // The record is device 1, channel 2, so the clear and apply go to channel 2. The range goes to
    // channel 0, the first position in the dialog's channel combo.
    EXPECT_EQ(vci_seam::Take(), (std::vector<std::string>{"SetReference 31 1 2 10", "SetReference 31 1 0 7 0:7ff-7ff",
                                                          "SetReference 31 1 2 8"}));
    EXPECT_EQ(Ini("DevType31_DevIndex1_Filter", "FilterCount"), "1");
    EXPECT_TRUE(answers.TakeTexts().empty());
}

}  // namespace
