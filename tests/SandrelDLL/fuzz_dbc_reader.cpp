// Any bytes as a DBC file: loading, naming and decoding must neither crash nor hang.
#include "DBCODManager.h"
#include "QuorvelLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempFile()
{
    char path[] = "/tmp/korvane-fuzz-dbc-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempFile();
    static CQuorvelLog log("");  // no file: failures are not written
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CDBCODManager model(log);
    model.Load(path);
    const uint8_t frame[8] = {0xFF, 0x00, 0xA5, 0x5A, 0x12, 0x34, 0x56, 0x78};
    std::vector<CSignalValue> values;
    char name[kMessageNameSize];
    for (const auto* messages : {&model.StandardMessages, &model.ExtendedMessages}) {
        for (const auto& [key, message] : *messages) {
            const bool extended = messages == &model.ExtendedMessages;
            model.GetMessageName(key, extended, name);
            model.DecodeFrame(key, extended, 8, frame, values);
        }
    }
    return 0;
}
