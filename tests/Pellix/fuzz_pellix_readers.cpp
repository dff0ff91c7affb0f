// Replays arbitrary bytes as each input kind, batch by batch as the send thread does: no
// reader may overrun, build more frames than a batch allows, store more than 8 data bytes,
// or keep a send going without end.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "InputFile.h"
#include "InputKind.h"
#include "MemoryFile.h"
#include "Pellix.h"
#include "TempDir.h"

namespace {

uint64_t ReadBatch(CPellix& engine, FileKind kind, uint64_t remaining)
{
    switch (kind) {
    case CommonFile: return engine.ReadCommon(remaining);
    case OrbicaCanFile: return engine.ReadCan(remaining);
    case FrameTextFile: return engine.ReadTxt();
    }
    return 0;
}

void CheckBatch(const SendGroup& group)
{
    if (group.frames.size() > group.framesPerSend) std::abort();
    for (const CanFrame& frame : group.frames) {
        if (frame.dataLen > 8) std::abort();
    }
}

void Replay(const std::string& path, FileKind kind, uint32_t framesPerSend, std::size_t fileSize)
{
    CInputFile file;
    if (!file.Open(path)) std::abort();
    SendGroupList groups;
    groups.Add(std::make_unique<SendGroup>(SendGroup{CanFrame{}, framesPerSend, {}}));
    CPellix engine(&groups, &file);
    engine.SetFileKind(kind);
    uint64_t remaining = CountToSend(file, kind, path).value_or(0);
    // Every batch with an amount consumes at least one byte of the file.
    for (std::size_t round = 0; remaining > 0; ++round) {
        if (round > fileSize) std::abort();
        const uint64_t amount = ReadBatch(engine, kind, remaining);
        CheckBatch(*groups.First());
        if (amount == 0) break;
        remaining -= std::min(amount, remaining);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const testsupport::TempDir folder;
    static const testsupport::MemoryFile input;
    // A path with ".txt", which a text save needs.
    static const std::string path = [] {
        const std::string link = folder.file("input.txt");
        std::filesystem::create_symlink(input.path(), link);
        return link;
    }();
    if (!input.write(data + 1, size - 1)) std::abort();
    const uint32_t framesPerSend = data[0] % 16 + 1;
    for (FileKind kind : {CommonFile, OrbicaCanFile, FrameTextFile}) Replay(path, kind, framesPerSend, size);
    return 0;
}
