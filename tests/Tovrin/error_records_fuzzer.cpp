// Arbitrary error records of a channel as the error display's poll thread reads them, split by
// SplitErrorCode into the window's ring of rows: every row carries an error value that has a
// name, and every cell of every row can be drawn, in the language the row was read in.
//
// The input: one byte for the rows the window keeps (as its maximum-rows field sets it), then
// records of one byte of language (4 Chinese, others English) and the 8 bytes of the record.
#include "ErrorInfoDlg.h"
#include "ErrorInfoListCtrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

CErrorInfoDlg& Window()
{
    // The window is never created: splitting needs none, nor a poll thread.
    static CErrorInfoDlg* const window = new CErrorInfoDlg(nullptr, ToolChannel{}, CErrorInfo::kChinese, nullptr);
    return *window;
}

void DrawEveryRow(const TCycleBuffer<CErrorInfo>& rows)
{
    for (uint32_t row = 0; row < rows.count(); ++row) {
        CErrorInfo record;
        if (!rows.GetAt(row, record)) std::abort();
        if (!CErrorInfo::GetCodeName(record.code, record.language)) std::abort();
        for (int column = 0; column < kErrorColumnCount; ++column) ErrorCellText(record, static_cast<int>(row), column);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kRecordSize = 1 + sizeof(CanErrorInfo);
    if (size == 0) return 0;
    CErrorInfoDlg& window = Window();
    window.m_pBuffer->Clear();
    window.m_pBuffer->SetSize(data[0]);
    for (size_t at = 1; at + kRecordSize <= size; at += kRecordSize) {
        CanErrorInfo record;
        std::memcpy(&record, data + at + 1, sizeof record);
        window.SetLanguage(data[at]);
        window.SplitErrorCode(record);
    }
    DrawEveryRow(*window.m_pBuffer);
    return 0;
}
