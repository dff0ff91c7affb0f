// The error-information dialog: the rows of the error records of a channel, read from the bus or
// scripted, and the bound on one press.
#include "DlgReference.h"
#include "PluginFixture.h"

namespace {

using testsupport::Button;
using plugintest::PluginTest;
using plugintest::Rows;

using Table = std::vector<std::vector<std::string>>;

// Builds a record from the code, then the three register bytes in the order capture, receive,
// transmit, then the arbitration-lost byte. The zero defaults let a test give only the code, as
// Error(32) does.
CanErrorInfo Error(uint32_t code, uint8_t capture = 0, uint8_t rx = 0, uint8_t tx = 0, uint8_t arbLost = 0)
{
    return CanErrorInfo{code, {capture, rx, tx}, arbLost};
}

class ReferenceDialogTest : public PluginTest {
protected:
    // Each call replaces the dialog; reassigning the unique_ptr deletes the previous one. A failed
    // Create is only an expectation, so the test goes on with whatever dialog it got.
    CDlgReference& Open()
    {
        dialog = std::make_unique<CDlgReference>(&channel);
        EXPECT_TRUE(dialog->Create(CDlgReference::IDD));
        return *dialog;
    }

    // Rows turns the error list control into one vector of cell texts per row: the index, the code
    // with its name, and the register bytes.
    Table Shown() { return Rows(dialog->GetDlgItem(IDC_ERROR_LIST)); }

    // The channel is declared before dialog, so it is initialized first and Open can pass its
    // address.
    PluginChannel& channel = Prepared(0, 1);
    std::unique_ptr<CDlgReference> dialog;
};

TEST_F(ReferenceDialogTest, EachRecordIsARowWithItsNameAndRegisters)
{
    Open();
    EXPECT_TRUE(Shown().empty());
    // Seven records give seven rows. A name appears only for known codes, so 0x12 gets an empty
    // name. Bytes appear only for 0x4 and 0x10 (all three registers) and for 0x8, where only the
    // arbitration-lost byte shows: Error(8, 0, 0, 0, 3) gives "03". Error(0x12, 1, 2, 3, 4) shows
    // no bytes at all.
    vci_seam::ScriptErrors({Error(4, 0x2A, 0x80, 0x00), Error(8, 0, 0, 0, 3), Error(0x12, 1, 2, 3, 4), Error(1),
                            Error(2), Error(16, 0xD9, 0, 0x10), Error(32)});
    dialog->OnReadErrors();
    EXPECT_EQ(Shown(), (Table{{"0", "0x4: CAN控制器消极错误", "2a 80 00"},
                              {"1", "0x8: CAN控制器仲裁丢失", "03"},
                              {"2", "0x12: ", ""},
                              {"3", "0x1: CAN控制器内部FIFO溢出", ""},
                              {"4", "0x2: CAN控制器错误报警", ""},
                              {"5", "0x10: CAN控制器总线错误", "d9 00 10"},
                              {"6", "0x20: CAN控制器总线关闭", ""}}));
    // There are eight calls for seven records, because the read asks once more and the answer
    // without a record ends the press. Every call carries the same arguments "31 0 1".
    EXPECT_EQ(vci_seam::Take(), std::vector<std::string>(8, "ReadErrInfo 31 0 1"));
}

TEST_F(ReferenceDialogTest, ErrorsOnTheBusAreReadOnceAndTheNextPressFindsNone)
{
    // With the channel open, the dialog reads the error records of the library's virtual bus
    // instead of a script.
    ASSERT_EQ(PLUGIN_OpenChannel(&channel), 1);
    Open();
    dialog->OnReadErrors();
    EXPECT_TRUE(Shown().empty());
    // Two nodes at 1 Mbit/s exchange a frame, in which the channel at 500 kbit/s sees a bus error.
    constexpr uint32_t kFastType = 4;
    ASSERT_EQ(library->OpenDevice(kFastType, 0, 0), 1u);
    CanInitConfig fast{};
    fast.accMask = 0xFFFFFFFF;
    fast.filterMode = 1;
    fast.btr1 = 0x14;
    for (uint32_t can : {0u, 1u}) {
        ASSERT_EQ(library->InitCAN(kFastType, 0, can, &fast), 1u);
        ASSERT_EQ(library->StartCAN(kFastType, 0, can), 1u);
    }
    CanFrame frame{};
    frame.id = 0x123;
    ASSERT_EQ(library->Transmit(kFastType, 0, 0, &frame, 1), 1);
    dialog->OnReadErrors();
    const Table rows = Shown();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "0x10: CAN控制器总线错误");
    EXPECT_EQ(rows[0][2], "a2 01 00");  // a stuff error while receiving, receive error count 1
    // The first press took the record from the library's queue, so a second press finds nothing.
    dialog->OnReadErrors();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ReferenceDialogTest, ADeviceThatIsNotOpenGivesNoRows)
{
    Open();
    dialog->OnReadErrors();
    EXPECT_TRUE(Shown().empty());
    // Even when nothing comes back, the press still makes exactly one read call.
    EXPECT_EQ(vci_seam::Take(), std::vector<std::string>{"ReadErrInfo 31 0 1"});
}

TEST_F(ReferenceDialogTest, OnePressReadsNoMoreThanTheLibraryQueueHolds)
{
    Open();
    const CanErrorInfo endless = Error(16, 0xD9, 0, 0x80);
    // Every read now returns this record, so only kMaxRecordsPerRead ends the press.
    vci_seam::RepeatError(&endless);
    dialog->OnReadErrors();
    EXPECT_EQ(Shown().size(), static_cast<std::size_t>(CDlgReference::kMaxRecordsPerRead));
    // The number of calls equals the bound, not the bound plus one: the loop stops on its count
    // without asking again.
    EXPECT_EQ(vci_seam::Take().size(), static_cast<std::size_t>(CDlgReference::kMaxRecordsPerRead));
}

TEST_F(PluginTest, TheReferenceExportRunsTheDialogModally)
{
    PluginChannel& channel = Prepared(2, 3);
    vci_seam::ScriptErrors({Error(32)});
    Table shown;
    // The dialog runs modally, so the test acts inside it: it presses the read button, captures
    // the list, and then closes the dialog with the OK button.
    answers.OnNextDialog([&](QWidget* modal) {
        Button(modal, "获取错误信息")->click();
        shown = Rows(modal->findChild<QAbstractItemView*>());
        Button(modal, "确定")->click();
    });
    // This call returns once the modal dialog has closed, so shown holds the rows by then. The two
    // logged calls are one record and the empty answer that ended the read.
    PLUGIN_Reference(&channel);
    EXPECT_EQ(shown, (Table{{"0", "0x20: CAN控制器总线关闭", ""}}));
    EXPECT_EQ(vci_seam::Take(), std::vector<std::string>(2, "ReadErrInfo 31 2 3"));
}

}  // namespace
