// Arbitrary frames through an analyser window's frame flow, as DBC_AddFrame's batches bring them,
// on the shipped sample protocol: both rings, the classified rows with the J1939 transport
// bookkeeping, the reassembly and decoding of every row in both views, and every cell of both
// lists. The flow needs no window, so none is created.
//
// The input: one byte for the rings' capacity less one, then steps of one byte of flags and the
// frame's 24 bytes. The window's own capacity of 5000 behaves as 256 with fewer frames than that;
// small rings let inputs of a few frames reach the rows' replacement when a ring is full.
#include "DBCODManager.h"
#include "ListCells.h"
#include "QuorvelLog.h"
#include "SandrelDlg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

enum StepFlags : uint8_t {
    kTransmitted = 0x01,
    kSelectNewest = 0x02,  // the user selects the newest row of the view shown
    kSwitchView = 0x04,
    kTogglePause = 0x08,
};

constexpr size_t kStepSize = 1 + sizeof(CanFrame);

CSandrelDlg& Window()
{
    static CQuorvelLog log("");  // no file: the sample has nothing to log anyway
    static CSandrelDlg* const window = [] {
        auto* created = new CSandrelDlg();
        auto model = std::make_unique<CDBCODManager>(log);
        if (!model->Load(SAMPLE_DBC)) std::abort();
        created->m_pModel = std::move(model);
        return created;
    }();
    return *window;
}

// The state of a window just opened, with rings of the given capacity.
void Reset(CSandrelDlg& window, uint32_t capacity)
{
    window.m_allFrames.Clear();
    window.m_allFrames.SetSize(capacity);
    window.m_classifiedFrames.Clear();
    window.m_classifiedFrames.SetSize(capacity);
    window.m_bClassified = 1;
    window.m_bPaused = 0;
    window.m_nSelectedAll = -1;
    window.m_nSelectedClassified = -1;
    window.m_nLastAnnouncedId = 0;
}

TFrameBuffer<CFrameData>& ShownRing(CSandrelDlg& window)
{
    return window.m_bClassified ? window.m_classifiedFrames : window.m_allFrames;
}

void Step(CSandrelDlg& window, uint8_t flags, const CanFrame& frame)
{
    if (flags & kTogglePause) window.m_bPaused = !window.m_bPaused;
    if (flags & kSwitchView) window.m_bClassified = !window.m_bClassified;
    window.AddFrame(frame, flags & kTransmitted);
    if (flags & kSelectNewest) {
        const int newest = static_cast<int>(ShownRing(window).count()) - 1;
        (window.m_bClassified ? window.m_nSelectedClassified : window.m_nSelectedAll) = newest;
        window.DecodeSelection(newest);
    }
}

// Every row of the view shown, decoded and drawn in both column sets.
void ShowEveryRow(CSandrelDlg& window)
{
    window.m_frameList.m_pBuffer = &ShownRing(window);
    const int rows = static_cast<int>(ShownRing(window).count());
    for (int row = 0; row < rows; ++row) {
        window.DecodeSelection(row);
        for (int signal = 0; signal < static_cast<int>(window.m_signalList.m_values.size()); ++signal) {
            for (int column = 0; column < kSignalColumnCount; ++column)
                window.m_signalList.OnGetDispInfo(signal, column);
        }
        for (const BYTE j1939 : {1, 0}) {
            window.m_frameList.m_bJ1939 = j1939;
            for (int column = 0; column < kJ1939ColumnCount; ++column) window.m_frameList.OnGetDispInfo(row, column);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    CSandrelDlg& window = Window();
    Reset(window, data[0] + 1u);
    for (size_t at = 1; at + kStepSize <= size; at += kStepSize) {
        CanFrame frame;
        std::memcpy(&frame, data + at + 1, sizeof frame);
        Step(window, data[at], frame);
    }
    for (int view = 0; view < 2; ++view) {
        ShowEveryRow(window);
        window.m_bClassified = !window.m_bClassified;
    }
    return 0;
}
