// Any bytes as an imported send-list file: reading it must neither crash nor hang, and what is
// read writes back out.
#include "SendListCsv.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    send_fields::SendList list{};
    send_list_csv::Read(file, 0, list);
    std::vector<send_fields::SendRow> rows;
    for (const SendListEntry& entry : list) rows.push_back(send_fields::RowFromEntry(entry.enabled, entry.frame));
    send_list_csv::Format({"a", "b", "c", "d"}, rows, true);
    return 0;
}
