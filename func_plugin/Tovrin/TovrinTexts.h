// The error display's texts, chosen in code: Chinese for LANG_CHINESE, English for any other
// language value. The export's title line and messages are Chinese in both.
#pragma once

#include "ToolLanguage.h"
#include "TovrinIds.h"

#include <cstdint>

namespace tovrin_text {

inline constexpr ToolText kCaption{"错误信息", "ErrorInfo"};

struct ControlText {
    unsigned id;
    ToolText text;
};

inline constexpr ControlText kControls[] = {
    {IDC_SETTING_GROUP, {"设置", "Setting"}},
    {IDC_ROWS_GROUP, {"行数", "Rows"}},
    {IDC_MAX_ROWS_LABEL, {"最大显示行数:", "Row Max:"}},
    {IDC_APPLY, {"确定", "Sure"}},
    {IDC_SCROLL_GROUP, {"滚动", "Roll"}},
    {IDC_AUTO_SCROLL_ON, {"是", "Yes"}},
    {IDC_AUTO_SCROLL_OFF, {"否", "No"}},
    {IDC_CLEAR, {"清空列表", "Clear List"}},
    {IDC_EXPORT, {"导出报表", "Export"}},
};

struct Column {
    int width;
    ToolText title;
};

inline constexpr Column kColumns[] = {
    {40, {"序号", "Index"}},
    {100, {"时间", "Time"}},
    {200, {"错误码", "ErrorCode"}},
    {120, {"消极错误代码类型", "Passive Error Code Type"}},
    {100, {"消极错误属性", "Passive Error property"}},
    {160, {"消极错误段表示", "Passive Error Segment"}},
    {50, {"REC", "REC"}},
    {50, {"TEC", "TEC"}},
    {120, {"仲裁错误段表示", "ArLost Error Segment"}},
};

// The export's messages and their caption.
inline constexpr const char* kNoticeCaption = "注意";
inline constexpr const char* kNoPath = "路径为空";
inline constexpr const char* kFileInUse = "文件已被打开";
inline constexpr const char* kExportFailed = "导出报表失败，无法写入文件：\n";
inline constexpr const char* kExportFileKept = "\n已有的同名文件保持不变。";
inline constexpr const char* kExportDone = "导出报表成功，打开文件？";

}  // namespace tovrin_text
