/*
 * Records which of three tools (the analyser, a recorder and traffic figures) are attached to each
 * channel frame handle, all under one mutex. The setters create an entry on demand through
 * operator[] and drop it again once nothing is attached, so the map holds only frames that have
 * some tool. AddFrame copies an entry out under the lock and feeds the tools after releasing it.
 */
#include "ChannelTools.h"

namespace morkett {

bool ChannelTools::AddFrame(void* frame, const CanFrame* frames, int count, int direction)
{
    // A null array or a count of zero or less returns false, so the caller also skips the
    // analyser.
    if (!frames || count <= 0) return false;
    Tools tools;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_frames.find(frame);
        if (found == m_frames.end()) return false;
        // Copying the shared pointers keeps a recorder or traffic object alive while it takes
        // frames below, even if a setter swaps it out in the meantime.
        tools = found->second;
    }
    if (tools.recorder) tools.recorder->Add(frames, count);
    if (tools.traffic) tools.traffic->Add(frames, count, direction, Clock::now());
    return tools.analyser;
}

void ChannelTools::SetAnalyserOpen(void* frame, bool open)
{
    std::lock_guard guard(m_lock);
    m_frames[frame].analyser = open;
    ForgetIfUnused(frame);
}

std::shared_ptr<Recorder> ChannelTools::SetRecorder(void* frame, std::shared_ptr<Recorder> recorder)
{
    std::lock_guard guard(m_lock);
    // The swap leaves the previous recorder, or null, in the parameter, which is what the caller
    // gets back.
    recorder.swap(m_frames[frame].recorder);
    ForgetIfUnused(frame);
    return recorder;
}

std::shared_ptr<TrafficStats> ChannelTools::SetTraffic(void* frame, std::shared_ptr<TrafficStats> traffic)
{
    std::lock_guard guard(m_lock);
    traffic.swap(m_frames[frame].traffic);
    ForgetIfUnused(frame);
    return traffic;
}

std::shared_ptr<Recorder> ChannelTools::GetRecorder(void* frame) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_frames.find(frame);
    return found == m_frames.end() ? nullptr : found->second.recorder;
}

bool ChannelTools::IsRecordingTo(const std::string& path) const
{
    std::lock_guard guard(m_lock);
    for (const auto& [frame, tools] : m_frames) {
        if (tools.recorder && tools.recorder->WritesTo(path)) return true;
    }
    return false;
}

void ChannelTools::ForgetIfUnused(void* frame)
{
    const auto found = m_frames.find(frame);
    // Only the setters call this, right after operator[] found or inserted the entry, so found is
    // never end().
    if (!found->second.analyser && !found->second.recorder && !found->second.traffic) m_frames.erase(found);
}

}  // namespace morkett
