#include "Pellix.h"

void CPellix::SendBatch(uint64_t remaining, uint32_t deviceType, uint32_t deviceIndex,
                        uint32_t canIndex)
{
    if (remaining == 0) {
        Report(true, 0);
        return;
    }
    SendGroup* group = ReadyGroup();
    if (!group) {
        Report(false, 0);
        return;
    }
    const uint64_t amount = ReadBatch(remaining);
    // The file ended before its counted end (it shrank during the send): what was counted was
    // not sent.
    if (amount == 0) {
        Report(false, 0);
        return;
    }
    const std::vector<CanFrame>& frames = group->frames;
    // A batch of lines without frames leaves the library nothing.
    const bool accepted =
        frames.empty() || VCI_Transmit(deviceType, deviceIndex, canIndex, frames.data(),
                                       static_cast<uint32_t>(frames.size())) ==
                              static_cast<int32_t>(frames.size());
    Report(accepted, accepted ? amount : 0);
}

uint64_t CPellix::ReadBatch(uint64_t remaining)
{
    switch (m_fileKind) {
    case CommonFile: return ReadCommon(remaining);
    case OrbicaCanFile: return ReadCan(remaining);
    case FrameTextFile: return ReadTxt();
    }
    return 0;
}

void CPellix::Report(bool ok, uint64_t amount)
{
    if (m_listener) m_listener->OnSendResult(ok, amount);
}
