// The cell texts of the analyser's frame list and signal list.
#pragma once

#include "FrameData.h"
#include "ODManager.h"

#include <string>

// The frame list's texts of the window's language.
struct FrameListTexts {
    std::string standard;
    std::string extended;
    std::string dataFrame;
    std::string remoteFrame;
    std::string send;
    std::string receive;
};

// The fields of a frame row. The J1939 column set shows all of them in this order; the CAN
// set has no address columns.
enum FrameField {
    kFieldRow,
    kFieldDirection,
    kFieldTime,
    kFieldName,
    kFieldId,
    kFieldSource,
    kFieldDestination,
    kFieldStandardOrExtended,
    kFieldDataOrRemote,
    kFieldLength,
    kFieldData,
    kFieldCount
};

inline constexpr int kJ1939ColumnCount = kFieldCount;
inline constexpr int kCanColumnCount = kFieldCount - 2;

// The field that column shows in the J1939 or the CAN set; kFieldCount (nothing) beyond the
// set's fields.
int FrameFieldOfColumn(int column, bool j1939);

// The data column of the set.
int DataColumnOf(bool j1939);

// Appends the text of field for record, shown at row (0 the oldest).
void AppendFrameField(std::string& out, int field, int row, const CFrameData& record, const FrameListTexts& texts);

enum SignalColumn {
    kSignalRow,
    kSignalName,
    kSignalValue,
    kSignalDescription,
    kSignalRaw,
    kSignalStartBit,
    kSignalBitLength,
    kSignalFactor,
    kSignalOffset,
    kSignalColumnCount
};

// Appends the text of column for the decoded signal at row; nothing beyond the columns.
void AppendSignalCell(std::string& out, int row, int column, const CSignalValue& value);
