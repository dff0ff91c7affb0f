// Any bytes as a .ccp file: loading and decoding must neither crash nor hang.
#include "CCPODManger.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempFile()
{
    char path[] = "/tmp/korvane-fuzz-ccp-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CCCPODManger model;
    if (!model.Load(path)) return 0;
    const uint8_t frame[8] = {0xFF, 0x00, 0xA5, 0x5A, 0x12, 0x34, 0x56, 0x78};
    std::vector<CSignalValue> values;
    for (const auto* messages : {&model.StandardMessages, &model.ExtendedMessages}) {
        for (const auto& [key, message] : *messages) {
            model.DecodeFrame(key, messages == &model.ExtendedMessages, 8, frame, values);
        }
    }
    return 0;
}
