// The file sender's texts, chosen in code: Chinese for LANG_CHINESE, English for any other
// language value.
#pragma once

#include "PellixIds.h"
#include "ToolLanguage.h"

#include <cstdint>
#include <cstdio>
#include <string>

// One of the texts below with its %d fields filled in, in order.
template <typename... Numbers>
std::string FormatText(const char* format, Numbers... numbers)
{
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(numbers)...);
    return text;
}

namespace pellix_text {

// The caption of the message boxes: the application's name, which is its library's.
inline constexpr const char* kApplicationName = "Pellix";

inline constexpr ToolText kCaption{"CAN[设备:%d 通道:%d]-文件发送", "CAN[Dev:%d Channel:%d]-Pellix"};
inline constexpr ToolText kSend{"发送", "Send"};
inline constexpr ToolText kCancel{"取消", "Cancel"};
inline constexpr ToolText kMaxFrames{"最多%d帧", "Max Number is %d"};
inline constexpr ToolText kOpenFailed{"打开文件失败", "Open File Failed"};
inline constexpr ToolText kFileIllegal{"文件不合法", "File Illegal"};
inline constexpr ToolText kWrongFileType{"文件类型不正确", "File Illegal"};
inline constexpr ToolText kSendDone{"发送完成", "Send File done"};
inline constexpr ToolText kSendFailed{"发送失败", "Send File Failed"};

// The labels of the window (the send button's text follows the send).
struct ControlText {
    unsigned id;
    ToolText text;
};

inline constexpr ControlText kControls[] = {
    {IDC_PARAMETER_GROUP, {"发送参数", "Send Parameter"}},
    {IDC_FILE_KIND_LABEL, {"文件类型:", "File Type:"}},
    {IDC_SEND_MODE_LABEL, {"发送格式:", "Send Type:"}},
    {IDC_FRAME_TYPE_LABEL, {"帧类型:", "Frame Type:"}},
    {IDC_FRAME_ID_LABEL, {"帧ID:", "Frame ID:"}},
    {IDC_FRAMES_PER_SEND_LABEL, {"每次发送帧数:", "Num Of Frames:"}},
    {IDC_PAUSE_LABEL, {"每次时间间隔:", "Interval:"}},
    {IDC_FILE_PATH_LABEL, {"文件名:", "File Path:"}},
    {IDC_BROWSE, {"浏览...", "Select..."}},
    {IDC_PROGRESS_LABEL, {"发送进度:", "Send Progress:"}},
};

// The items of the drop-down lists, in item order: a file kind's item is its FileKind, a send
// mode's its sendType, a frame type's its isExtended.
inline constexpr ToolText kFileKinds[] = {
    {"普通文件", "Common File"},
    {"Orbica数据文件(*.can)", "Orbica Data File(*.can)"},
    {"Korvane数据文件(*.txt)", "Korvane Data File(*.txt)"},
};
inline constexpr ToolText kSendModes[] = {
    {"正常发送", "Normal Send"},
    {"单次发送", "Single Send"},
    {"自发自收", "Send & Receive"},
    {"单次自发自收", "Single Send & Receive"},
};
inline constexpr ToolText kFrameTypes[] = {
    {"标准帧", "Standard"},
    {"扩展帧", "Extend"},
};

}  // namespace pellix_text
