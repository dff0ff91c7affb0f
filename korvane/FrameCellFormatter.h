// The texts of the frame list's eight columns for one stored frame, as the list shows them and
// as the frame files write them.
#pragma once

#include "TimedFrame.h"

#include <cstdint>
#include <string>

namespace korvane {

// The send type the receive thread gives every received frame.
inline constexpr uint8_t kReceivedSendType = 0xFF;

enum FrameColumn {
    kColumnIndex,
    kColumnDirection,
    kColumnTime,
    kColumnId,
    kColumnFormat,
    kColumnType,
    kColumnLength,
    kColumnData,
    kColumnCount
};

// The seven language-dependent texts of the cells.
struct FrameTexts {
    std::string transmitted;
    std::string received;
    std::string none;
    std::string dataFrame;
    std::string remoteFrame;
    std::string standardFrame;
    std::string extendedFrame;
};

// The seven texts of the current language, loaded again when languageSel differs from the
// selection they were loaded for. UI thread only.
const FrameTexts& CachedFrameTexts(int languageSel);

// The seven texts of the current language converted to GBK, for the frame files.
FrameTexts ToGbk(const FrameTexts& texts);

// The settings of the program that change how a frame is shown.
struct DisplaySettings {
    int showOriginalTime = 0;  // 1: the device's raw time stamp; else the local time
    int showIDFmt = 0;         // nonzero: identifier in the controller's register layout
    int showIDType = 2;        // 0 binary, 1 decimal, 2 hexadecimal (other values: hexadecimal)
};

class FrameCellFormatter {
public:
    FrameCellFormatter(const FrameTexts& texts, const DisplaySettings& settings);

    // Appends the text of column at list row, showing the stored frame item, to out.
    void AppendCell(std::string& out, int row, int column, const _TM_OBJ& item) const;
    std::string CellText(int row, int column, const _TM_OBJ& item) const;

    const FrameTexts& texts() const { return texts_; }

private:
    void AppendTime(std::string& out, const _TM_OBJ& item) const;
    void AppendId(std::string& out, const CanFrame& frame) const;
    static void AppendData(std::string& out, const CanFrame& frame);

    const FrameTexts& texts_;
    DisplaySettings settings_;
};

}  // namespace korvane
