// Opens an input file as the file-sender window does and reads it batch by batch.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "InputFile.h"
#include "InputKind.h"
#include "Pellix.h"
#include "TempDir.h"

namespace pellixtest {

// One read: the amount the engine's read call returned, and the frames the first send group held
// right after it.
struct Batch {
    uint64_t amount;
    std::vector<CanFrame> frames;
};

// Drives a CPellix over one temporary file and a single send group, so a test can check each batch
// without a bus.
class ReaderReplay {
public:
    // The remaining count, or nothing when the kind refuses the file.
    std::optional<uint64_t> Open(FileKind kind, const std::string& bytes, uint32_t framesPerSend,
                                 const CanFrame& frameTemplate = {}, const char* name = "input.txt")
    {
        path_ = dir_.write(name, bytes);
        EXPECT_TRUE(file_.Open(path_));
        kind_ = kind;
        engine_.SetFileKind(kind);
        groups_.Clear();
        // The only group, built from frameTemplate and framesPerSend. The engine reads into it,
        // and ReadAll copies its frames.
        groups_.Add(std::make_unique<SendGroup>(SendGroup{frameTemplate, framesPerSend, {}}));
        const std::optional<uint64_t> count = CountToSend(file_, kind, path_);
        // A refused file leaves remaining_ at 0, so ReadAll then returns no batches.
        remaining_ = count.value_or(0);
        return count;
    }

    // Reads batches until the remaining count reaches 0 or a batch gives no amount.
    std::vector<Batch> ReadAll()
    {
        std::vector<Batch> batches;
        for (int round = 0; remaining_ > 0; ++round) {
            // The round limit turns a reader that never reaches 0 into a failure instead of a
            // hang.
            if (round > 100000) {
                ADD_FAILURE() << "the reader does not come to an end";
                break;
            }
            const uint64_t amount = ReadBatch();
            batches.push_back({amount, groups_.First()->frames});
            if (amount == 0) break;
            // min keeps remaining_ from wrapping below 0 when a batch reports more than remains.
            remaining_ -= std::min(amount, remaining_);
        }
        return batches;
    }

    uint64_t ReadBatch()
    {
        switch (kind_) {
        case CommonFile: return engine_.ReadCommon(remaining_);
        case OrbicaCanFile: return engine_.ReadCan(remaining_);
        // The text kind reads without the remaining count.
        case FrameTextFile: return engine_.ReadTxt();
        }
        return 0;
    }

    uint64_t remaining() const { return remaining_; }
    const std::string& path() const { return path_; }
    CPellix& engine() { return engine_; }
    SendGroupList& groups() { return groups_; }

private:
    testsupport::TempDir dir_;
    std::string path_;
    CInputFile file_;
    SendGroupList groups_;
    // Declared after groups_ and file_, so both exist when the engine is built with their
    // addresses.
    CPellix engine_{&groups_, &file_};
    FileKind kind_ = CommonFile;
    uint64_t remaining_ = 0;
};

}  // namespace pellixtest
