// Preview of the frame analyser's window for the team: opens the window offscreen on a
// temporary program folder with the sample protocol of DBCFiles/, hands it the frames a channel
// would (the send panes' default frame changing its data, J1939 frames and a transport
// transfer, a remote and a transmitted frame), selects a row and renders the window with the
// J1939 and with the CAN column set.
//
//   render-sandrel --app BUILD/app --out DIR [--hold MS]
//
// --hold keeps the window open that long after the last PNG, to look at it on a desktop.
//
// Exit codes: 0 done, 1 wrong arguments, 2 the window or the protocol could not be made.
#include "Preview.h"
#include "SandrelDlg.h"
#include "SandrelResources.h"
#include "kit/profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using preview::PumpFor;
using preview::Save;

struct Traffic {
    uint32_t id;
    bool extended;
    std::vector<uint8_t> data;
    uint8_t direction = 0;
    bool remote = false;
};

CanFrame Frame(const Traffic& t, uint32_t timestamp)
{
    CanFrame frame{};
    frame.id = t.id;
    frame.isExtended = t.extended;
    frame.isRemote = t.remote;
    frame.hasTimestamp = 1;
    frame.timestamp = timestamp;
    frame.dataLen = static_cast<uint8_t>(t.remote ? 0 : t.data.size());
    for (size_t i = 0; i < t.data.size() && i < 8; ++i) frame.data[i] = t.data[i];
    return frame;
}

// What the window will do with each frame of a channel: name it, keep it in arrival order, and
// keep one classified row per kind of frame with the bytes that changed.
void Feed(CSandrelDlg& window, const CanFrame& frame, uint8_t direction, uint32_t& announcedId)
{
    CFrameData record(frame);
    record.direction = direction;
    window.m_pModel->GetMessageName(frame.id, frame.isExtended, record.name);
    window.m_allFrames.Push(record);
    if (record.pgn == j1939::kPgnConnectionManagement && record.firstByte == j1939::kRequestToSend)
        announcedId = (frame.data[5] + (frame.data[6] << 8) + (frame.data[7] << 16)) << 8;
    record.announcedId = static_cast<int32_t>(announcedId);
    uint32_t index = 0;
    CFrameData* row = nullptr;
    if (!window.m_classifiedFrames.FindMatch(record, index, row)) {
        window.m_classifiedFrames.Push(record);
        return;
    }
    row->MarkChangedBytes(record.frame);
    row->frame = record.frame;
    std::snprintf(row->name, sizeof row->name, "%s", record.name);
    if (row->isTransportData) window.m_classifiedFrames.ClearHandled(index);
}

void FeedTraffic(CSandrelDlg& window)
{
    const std::vector<Traffic> traffic = {
        {0x000, false, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
        {0x18FEF100, true, {0xFF, 0x20, 0x4E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x0CF00400, true, {0xF0, 0x7D, 0x7D, 0x40, 0x1F, 0x00, 0xF0, 0x7D}},
        {0x1CEC4221, true, {16, 20, 0, 3, 0xFF, 0x10, 0xFF, 0x00}},
        {0x1CEB4221, true, {1, 0x45, 0x23, 0x01, 0x00, 0x20, 0x4E, 0x00}},
        {0x1CEB4221, true, {2, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0x82, 0xAC}},
        {0x1CEB4221, true, {3, 0x0D, 0x01, 0xFF, 0xFF, 0xFF, 0x5A, 0xFF}},
        {0x1CEC2142, true, {19, 20, 0, 3, 0xFF, 0x10, 0xFF, 0x00}},
        {0x18EA1025, true, {0x00, 0xEE, 0x00}},
        {0x321, false, {}, 0, true},
        {0x000, false, {0x01, 0x01, 0x12, 0x03, 0x04, 0x05, 0x06, 0x08}},
        {0x123, false, {0x11, 0x22, 0x33}, 1},
        {0x000, false, {0x02, 0x02, 0x12, 0x03, 0x10, 0x05, 0x07, 0x09}},
    };
    uint32_t announcedId = 0;
    uint32_t timestamp = 123456;
    for (const Traffic& t : traffic) Feed(window, Frame(t, timestamp += 1375), t.direction, announcedId);
}

void SelectRow(CSandrelDlg& window, int row)
{
    window.m_frameList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PumpFor(150);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool hold = argc == 7 && std::string(argv[5]) == "--hold";
    if ((argc != 5 && !hold) || std::string(argv[1]) != "--app" || std::string(argv[3]) != "--out") {
        std::fprintf(stderr, "usage: render-sandrel --app BUILD/app --out DIR [--hold MS]\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(out);
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("DBCFiles");
    QDir(folder.path()).mkpath("language");
    const QString protocol = folder.filePath("DBCFiles/KorvaneSample.dbc");
    QFile::copy(QString::fromLocal8Bit(argv[2]) + "/DBCFiles/KorvaneSample.dbc", protocol);
    kit::WriteProfileString(folder.filePath("language/config.ini").toStdString(), "PATH", "Path", protocol.toStdString());
    LoadSandrelResources();

    auto* window = new CSandrelDlg(folder.path().toStdString());
    if (!window->Create(CSandrelDlg::IDD) || !window->m_pModel) return 2;
    window->GetWidget()->resize(1100, 640);
    FeedTraffic(*window);
    PumpFor(200);
    SelectRow(*window, 0);  // the send panes' frame, whose bytes changed last
    Save(window->GetWidget(), out + "/sandrel-j1939.png");

    window->m_protocolCombo->setCurrentIndex(1);
    window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROTOCOL_COMBO, CBN_SELCHANGE));
    window->SendMessage(WM_COMMAND, ID_CLASSIFY);
    PumpFor(200);
    SelectRow(*window, 6);  // the last packet of the transfer: the whole message decoded
    Save(window->GetWidget(), out + "/sandrel-can.png");
    if (hold) PumpFor(std::atoi(argv[6]));
    window->DestroyWindow();
    return 0;
}
