#include "FrameFiles.h"

#include "FrameTestTexts.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// A save while another thread keeps appending writes one consistent pass: the ring's lock
// holds the appends back, so the rows hold consecutive identifiers with no row lost or doubled.
TEST(FrameSaveWhileAppending, WritesOneUnbrokenPass)
{
    testsupport::LoadBuiltInResources();
    const korvane::FrameTexts gbk = korvane::ToGbk(testsupport::ChineseFrameTexts());
    const korvane::FrameCellFormatter formatter(gbk, korvane::DisplaySettings{0, 0, 1});
    CCycleBuffer<_TM_OBJ> ring;
    ring.Reset(5000);
    std::atomic<bool> stop{false};
    std::thread appender([&] {
        _TM_OBJ item{};
        item.frame.sendType = 0xFF;
        for (uint32_t id = 0; !stop.load(); ++id) {
            item.frame.id = id;
            ring.Append(&item, 1);
        }
    });
    testsupport::TempDir dir;
    const std::string path = dir.file("frames.csv");
    for (int save = 0; save < 20; ++save) {
        ASSERT_EQ(korvane::WriteFrameFile(path, ring, formatter), kit::SaveResult::Saved);
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::getline(in, line);  // title
        long previous = -1;
        int rows = 0;
        while (std::getline(in, line)) {
            // row,direction,time,id,...: the identifier is the fourth field, in decimal.
            std::size_t field = 0;
            for (int comma = 0; comma < 3; ++comma) field = line.find(',', field) + 1;
            const long id = std::stol(line.substr(field));
            if (previous >= 0) {
                ASSERT_EQ(id, previous + 1) << "row " << rows;
            }
            previous = id;
            ++rows;
        }
        EXPECT_LE(rows, 5000);
    }
    stop = true;
    appender.join();
}

}  // namespace
