// The built-in Chinese texts of the frame list, as the tests expect them.
#pragma once

#include "FrameCellFormatter.h"
#include "kit/module_strings.h"

namespace testsupport {

inline const korvane::FrameTexts& ChineseFrameTexts()
{
    static const korvane::FrameTexts texts{"发送", "接收", "无", "数据帧", "远程帧", "标准帧", "扩展帧"};
    return texts;
}

// The module's Chinese strings of the frame list, its files and its messages.
inline void InstallChineseFrameStrings()
{
    const struct {
        unsigned id;
        const char* text;
    } strings[] = {
        {61489, "序号"},     {61490, "传输方向"},  {61492, "时间标识"}, {61493, "帧ID"},
        {61494, "帧格式"},   {61495, "帧类型"},    {61496, "数据长度"}, {61497, "数据(HEX)"},
        {61499, "发送"},     {61500, "接收"},      {61501, "无"},       {61502, "数据帧"},
        {61503, "远程帧"},   {61504, "标准帧"},    {61505, "扩展帧"},
        {61508, "序号          传输方向  接收时间标识       帧ID        帧格式  帧类型  数据长度   数据\n"},
    };
    for (const auto& s : strings) kit::SetModuleString(s.id, s.text);
}

}  // namespace testsupport
