// The MIRRAL-QX plug-in in the program: channels opened through its dialog on the virtual bus
// beside a directly driven virtual device, their reception, bit rate and board information, and
// a channel window that cannot open giving its channel back to the plug-in.
#include "ShellFixture.h"

#include "ChannelMessages.h"
#include "KorvaneView.h"
#include "ModalAnswers.h"
#include "kit/dialog.h"

#include <QComboBox>

#include <filesystem>

namespace {

using testsupport::Button;
using testsupport::ComboListing;

constexpr int kMirralDevice = 1;  // position in the registry below

class MirralQxTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::filesystem::create_directories(folder.path() / "plugin");
        std::filesystem::copy_file(MIRRAL_QX_PLUGIN_FILE, folder.file("plugin/plugin_mirral_qx.so"));
        Start("[DEVICEINFO]\r\nCOUNT=2\r\n1=VirtualCAN-II|4|2|direct.so\r\n2=MIRRAL-QX|31|4|plugin_mirral_qx.so\r\n");
    }

    // Runs the device command of the MIRRAL-QX and starts the first channel offered at 500 kbit/s.
    void OpenMirralChannelAt500k()
    {
        answers.OnNextDialog([](QWidget* modal) {
            QComboBox* bitRates = ComboListing(modal, "500K");
            bitRates->setCurrentIndex(bitRates->findText("500K"));
            Button(modal, "确定并启动CAN")->click();
        });
        MainFrame().OnDeviceCommand(kMirralDevice);
    }

    // Channel 0 of the VirtualCAN-II's device index 0 at 500 kbit/s, started.
    CKorvaneDoc* OpenVirtualChannelAt500k()
    {
        auto channel = std::make_unique<ChannelDescriptor>();
        channel->device = global->GetDevice(0);
        channel->channel = PluginChannel{4, 0, 0, nullptr};
        channel->init.btr0 = 0x00;
        channel->init.btr1 = 0x1C;
        global->GetChannelBitmap(4)[0] |= 1u;
        ChannelDescriptor* opened = channel.get();
        global->m_channels.push_back(std::move(channel));
        app->OpenChannelDocument(opened, TRUE);
        return global->m_documents.back();
    }

    static CKorvaneView& View(CKorvaneDoc* document) { return *document->GetFrame()->GetActiveView(); }

    testsupport::ModalAnswers answers;
};

TEST_F(MirralQxTest, TwoChannelsHearAVirtualChannelAtTheirRateAndShowTheVirtualBoard)
{
    OpenMirralChannelAt500k();
    OpenMirralChannelAt500k();
    ASSERT_EQ(global->m_documents.size(), 2u);
    CKorvaneDoc* sender = OpenVirtualChannelAt500k();
    std::vector<CKorvaneDoc*> mirral(global->m_documents.begin(), global->m_documents.begin() + 2);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        return View(sender).IsRunning() && View(mirral[0]).IsRunning() && View(mirral[1]).IsRunning();
    }));
    for (int k = 0; k < 2; ++k) {
        const PluginChannel& c = mirral[k]->GetChannel().channel;
        EXPECT_EQ(c.devType, 31);
        EXPECT_EQ(c.devIndex, 0);
        EXPECT_EQ(c.canIndex, k);
        EXPECT_EQ(View(mirral[k]).m_bitRate, 500000);
    }

    CanFrame frames[3]{};
    for (int i = 0; i < 3; ++i) {
        frames[i].id = 0x100 + static_cast<uint32_t>(i);
        frames[i].dataLen = 1;
        frames[i].data[0] = static_cast<uint8_t>(i);
    }
    ASSERT_EQ(VCI_Transmit(4, 0, 0, frames, 3), 3);
    // The receive thread counts a batch before it stores it: wait for both.
    const auto received = [&](CKorvaneDoc* document) {
        return document->GetChannel().rxCount.load() == 3 && View(document).GetDisplayedBuffer().GetCount() == 3;
    };
    ASSERT_TRUE(testsupport::PumpUntil([&] { return received(mirral[0]) && received(mirral[1]); }))
        << mirral[0]->GetChannel().rxCount.load() << " and " << mirral[1]->GetChannel().rxCount.load() << " received";
    for (CKorvaneDoc* document : mirral) {
        CCycleBuffer<_TM_OBJ>& shown = View(document).GetDisplayedBuffer();
        ASSERT_EQ(shown.GetCount(), 3);
        _TM_OBJ last{};
        shown.Get(last, 2);
        EXPECT_EQ(last.frame.id, 0x102u);
    }

    View(mirral[1]).OnCommand(ID_CHANNEL_DEVICE_INFO);
    const std::vector<std::string> boxes = answers.TakeTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "设备详细信息: \n硬件版本: V1.00\n固件版本: V1.00\n驱动版本: V1.00\n动态库版本: V1.00"
                        "\n板载中断: 0x0\nCAN路数: 4\n序列号：VCAN001F0000\n硬件类型：Virtual CAN");
    EXPECT_EQ(answers.TakeCaptions(), std::vector<std::string>{"Korvane"}) << "the application's title";
}

// The program's own resources without the basic send pane, so that a channel window cannot open.
class WithoutSendPane : public kit::CXTPResourceManager {
public:
    const kit::DLGTEMPLATEINFO* LoadDialogTemplate(UINT id) override
    {
        return id == 146 ? nullptr : kit::CXTPResourceManager::LoadDialogTemplate(id);
    }
};

TEST_F(MirralQxTest, AChannelWindowThatCannotOpenGivesItsChannelBack)
{
    kit::SetResourceManager(new WithoutSendPane);
    answers.OnNextDialog([](QWidget* modal) { Button(modal, "确定")->click(); });
    MainFrame().OnDeviceCommand(kMirralDevice);
    kit::SetResourceManager(nullptr);
    EXPECT_TRUE(global->m_documents.empty());
    EXPECT_EQ(answers.TakeTexts().size(), 1u);  // the program's "cannot open" message
    ASSERT_EQ(global->m_channels.size(), 1u);
    EXPECT_EQ(global->m_channels[0]->channel.state, nullptr);

    // The channel list of device index 0 offers channel 0 again: one drop-down lists exactly 0 to 3.
    bool offeredAgain = false;
    answers.OnNextDialog([&](QWidget* modal) {
        for (const QComboBox* list : modal->findChildren<QComboBox*>()) {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
            offeredAgain = offeredAgain || texts == QStringList{"0", "1", "2", "3"};
        }
        Button(modal, "取消")->click();
    });
    MainFrame().OnDeviceCommand(kMirralDevice);
    EXPECT_TRUE(offeredAgain);
}

}  // namespace
