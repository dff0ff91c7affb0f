// A program folder with its CCANGlobal and frames to fill rings with, for the view's benchmarks.
#pragma once

#include "CANGlobal.h"
#include "CycleBuffer.h"
#include "FrameCellFormatter.h"
#include "TempDir.h"
#include "TimedFrame.h"

#include <cstring>

namespace benchsupport {

// A received extended data frame with eight data bytes, stamped at 09:05:07.042.
inline _TM_OBJ StoredFrame(uint32_t id)
{
    _TM_OBJ item{};
    item.time.wHour = 9;
    item.time.wMinute = 5;
    item.time.wSecond = 7;
    item.time.wMilliseconds = 42;
    item.frame.id = id & 0x1FFFFFFF;
    item.frame.isExtended = 1;
    item.frame.sendType = 0xFF;
    item.frame.hasTimestamp = 1;
    item.frame.timestamp = id * 10;
    item.frame.dataLen = 8;
    for (uint8_t i = 0; i < 8; ++i) item.frame.data[i] = static_cast<uint8_t>(id + i);
    return item;
}

inline void Fill(CCycleBuffer<_TM_OBJ>& buffer, int count)
{
    buffer.Reset(count);
    _TM_OBJ batch[100];
    for (int done = 0; done < count; done += 100) {
        const int n = count - done < 100 ? count - done : 100;
        for (int i = 0; i < n; ++i) batch[i] = StoredFrame(static_cast<uint32_t>(done + i));
        buffer.Append(batch, n);
    }
}

// The Chinese texts of the frame list.
inline korvane::FrameTexts ChineseTexts()
{
    return korvane::FrameTexts{"发送", "接收", "无", "数据帧", "远程帧", "标准帧", "扩展帧"};
}

// A CCANGlobal on a program folder of its own.
struct ProgramFolder {
    testsupport::TempDir dir;
    CCANGlobal global{dir.path().string() + "/"};
};

}  // namespace benchsupport
