/*
 * Answers VCI_Transmit for the send tests. It numbers each call, runs an optional test action,
 * records the arguments and frames with a steady-clock time, and returns a scripted frame count,
 * the virtual bus's answer, or the full count. The tables live in file-scope variables guarded by
 * one mutex. The bus pointer, the call counter and the recording flag are atomics, because the
 * send worker calls in from its own thread. Reset clears everything between tests.
 */
#include "TransmitSeam.h"

#include <atomic>
#include <map>
#include <mutex>

namespace transmit_seam {
namespace {

std::mutex lock;
std::vector<Call> calls;
std::map<int, int32_t> script;
std::function<void()> during;
std::atomic<ferrolink::Library*> bus{nullptr};
std::atomic<int> callCount{0};
std::atomic<bool> recording{true};

}  // namespace

void Reset()
{
    std::lock_guard guard(lock);
    calls.clear();
    script.clear();
    during = nullptr;
    bus = nullptr;
    callCount = 0;
    recording = true;
}

void ScriptCall(int index, int32_t taken)
{
    std::lock_guard guard(lock);
    script[index] = taken;
}

void DuringCalls(std::function<void()> action)
{
    std::lock_guard guard(lock);
    during = std::move(action);
}

void UseBus(ferrolink::Library* library)
{
    bus = library;
}

std::vector<Call> Calls()
{
    std::lock_guard guard(lock);
    return calls;
}

int CallCount()
{
    return callCount.load();
}

void SetRecording(bool record)
{
    recording = record;
}

}  // namespace transmit_seam

extern "C" int32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanFrame* frames,
                                uint32_t count)
{
    using namespace transmit_seam;
    // The call is numbered before anything else, so the script's indexes follow call order.
    // Scripts apply only while recording is on.
    const int index = callCount++;
    int32_t taken = static_cast<int32_t>(count);
    std::function<void()> action;
    if (recording) {
        std::lock_guard guard(lock);
        action = during;
    }
    // The action runs outside the lock, so it may call the seam's own functions without
    // deadlocking on the non-recursive mutex.
    if (action) action();
    if (recording) {
        std::lock_guard guard(lock);
        calls.push_back(Call{devType, devIndex, canIndex, std::vector<CanFrame>(frames, frames + count),
                             std::chrono::steady_clock::now()});
        // A scripted answer returns before the bus is asked, so the bus never sees those frames.
        if (const auto scripted = script.find(index); scripted != script.end()) return scripted->second;
    }
    // Without a bus, every frame counts as taken.
    if (ferrolink::Library* library = bus.load()) taken = library->Transmit(devType, devIndex, canIndex, frames, count);
    return taken;
}
