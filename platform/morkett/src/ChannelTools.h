// The host's tools that take a channel frame's frames: the frame analyser (a plug-in), the
// recorder and the traffic figures. CI_AddFrame feeds them from the channel's receive and
// send threads while the UI thread opens and closes them; the table's lock is held only to
// look a frame up, never while a tool takes frames.
#pragma once

#include "Recorder.h"
#include "TrafficStats.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace morkett {

class ChannelTools {
public:
    // Feeds frame's recorder and traffic figures; true when frame's analyser is open, so the
    // caller passes the frames on to it.
    bool AddFrame(void* frame, const CanFrame* frames, int count, int direction);

    void SetAnalyserOpen(void* frame, bool open);
    // Each replaces what frame had; the one given back is no longer fed.
    std::shared_ptr<Recorder> SetRecorder(void* frame, std::shared_ptr<Recorder> recorder);
    std::shared_ptr<TrafficStats> SetTraffic(void* frame, std::shared_ptr<TrafficStats> traffic);

    std::shared_ptr<Recorder> GetRecorder(void* frame) const;
    // Whether one of the recorders writes the file at path.
    bool IsRecordingTo(const std::string& path) const;

private:
    struct Tools {
        bool analyser = false;
        std::shared_ptr<Recorder> recorder;
        std::shared_ptr<TrafficStats> traffic;
    };
    // Frames without a tool leave the table.
    void ForgetIfUnused(void* frame);

    mutable std::mutex m_lock;
    std::unordered_map<void*, Tools> m_frames;
};

}  // namespace morkett
