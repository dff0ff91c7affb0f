// The built-in Chinese texts of the frame list, as the tests expect them.
#pragma once

#include "FrameCellFormatter.h"
#include "Resources.h"

#include <gtest/gtest.h>

namespace testsupport {

inline const korvane::FrameTexts& ChineseFrameTexts()
{
    static const korvane::FrameTexts texts{"发送", "接收", "无", "数据帧", "远程帧", "标准帧", "扩展帧"};
    return texts;
}

// The program's built-in resources, the Chinese texts of the frame list among them.
inline void LoadBuiltInResources()
{
    static const BOOL loaded = LoadKorvaneResources();
    ASSERT_TRUE(loaded);
}

}  // namespace testsupport
