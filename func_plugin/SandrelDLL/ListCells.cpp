/*
 * Maps list columns to frame fields and appends each field's text. The CAN column set is the J1939
 * set without the source and destination columns, so its later columns shift by two. Signal cells
 * are written from a value that has already been decoded.
 */
#include "ListCells.h"

#include "FrameFields.h"

#include <charconv>

using frame_fields::AppendDecimal;

namespace {

// The CAN set skips the two address columns.
constexpr int kFirstCanSkippedColumn = kFieldSource;
constexpr int kCanSkippedColumns = 2;

// "%f": six decimals.
void AppendFixed6(std::string& out, double value)
{
    char text[400];  // the longest finite double with six decimals
    out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr);
}

void AppendTime(std::string& out, const CFrameData& record)
{
    // Transmitted frames have no time shown, even when they carry a stamp.
    if (record.direction != 0 || !record.frame.hasTimestamp)
        out += frame_fields::kNoValue;
    else
        frame_fields::AppendSeconds(out, record.frame.timestamp);
}

}  // namespace

int FrameFieldOfColumn(int column, bool j1939)
{
    // Example, CAN set: column 5 shows field 7 (standard or extended), column 8 shows the data
    // field 10, and column 9 becomes 11. Columns below the source column map to themselves.
    const int field = !j1939 && column >= kFirstCanSkippedColumn ? column + kCanSkippedColumns : column;
    // Negative columns and columns past the set give kFieldCount, which AppendFrameField writes as
    // nothing.
    return field >= 0 && field < kFieldCount ? field : kFieldCount;
}

// The data field is last in both sets: column 10 for J1939, 8 for CAN.
int DataColumnOf(bool j1939) { return (j1939 ? kJ1939ColumnCount : kCanColumnCount) - 1; }

void AppendFrameField(std::string& out, int field, int row, const CFrameData& record, const FrameListTexts& texts)
{
    const CanFrame& frame = record.frame;
    switch (field) {
    case kFieldRow: AppendDecimal(out, row); break;
    // Any nonzero direction counts as sent.
    case kFieldDirection: out += record.direction != 0 ? texts.send : texts.receive; break;
    case kFieldTime: AppendTime(out, record); break;
    case kFieldName: out += record.name; break;
    case kFieldId: frame_fields::AppendHex(out, frame.id, 8); break;
    case kFieldSource: frame_fields::AppendSourceAddress(out, frame); break;
    case kFieldDestination: frame_fields::AppendDestinationAddress(out, frame); break;
    case kFieldStandardOrExtended: out += frame.isExtended ? texts.extended : texts.standard; break;
    case kFieldDataOrRemote: out += frame.isRemote ? texts.remoteFrame : texts.dataFrame; break;
    case kFieldLength: AppendDecimal(out, frame.dataLen); break;
    case kFieldData: frame_fields::AppendDataBytes(out, frame); break;
    default: break;
    }
}

void AppendSignalCell(std::string& out, int row, int column, const CSignalValue& value)
{
    switch (column) {
    case kSignalRow: AppendDecimal(out, row); break;
    case kSignalName: out += value.Name; break;
    case kSignalValue: out += value.ValueText; break;
    case kSignalDescription: out += value.Description; break;
    case kSignalRaw: AppendDecimal(out, value.Raw); break;
    case kSignalStartBit: AppendDecimal(out, value.StartBit); break;
    case kSignalBitLength: AppendDecimal(out, value.BitLength); break;
    case kSignalFactor: AppendFixed6(out, value.Factor); break;
    case kSignalOffset: AppendFixed6(out, value.Offset); break;
    default: break;
    }
}
