// The host's tool routing. Tool plug-ins are loaded from the host's own folder on first use
// and kept until the host unloads. One lock guards the host's tables; it is never held while
// a plug-in runs, so a plug-in may call back into the host. Kinds 1 and 2 are the host's own
// recorder and Ostrel window.
#include "morkett.h"

#include "ChannelTools.h"
#include "OwnTools.h"
#include "kit/window.h"

#include <dlfcn.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// File and export names of one tool plug-in.
struct ToolPlugin {
    int kind;
    const char* file;
    const char* open;
    const char* addFrame;  // null: the tool takes no frames
    const char* close;
    const char* setLanguage;
};

constexpr std::array<ToolPlugin, 3> kToolPlugins{{
    {TOOL_ANALYSER, "SandrelDLL.so", "DBC_OpenWnd", "DBC_AddFrame", "DBC_CloseWnd", "DBC_SetLanguage"},
    {TOOL_ERROR_DISPLAY, "Tovrin.so", "ED_OpenWnd", nullptr, "ED_CloseWnd", "ED_SetLanguage"},
    {TOOL_FILE_SENDER, "Pellix.so", "FSH_OpenWnd", nullptr, "FSH_CloseWnd", "FSH_SetLanguage"},
}};

// A loaded tool plug-in; module null when the file did not load. The open export is
// DBC_OpenWndFn for the analyser and ChannelTool_OpenWndFn for the others.
struct ToolExports {
    void* module = nullptr;
    void* open = nullptr;
    DBC_AddFrameFn* addFrame = nullptr;
    Tool_CloseWndFn* close = nullptr;
    Tool_SetLanguageFn* setLanguage = nullptr;
};

// Folder of this library, with a trailing "/".
std::string HostFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&HostFolder), &info) || !info.dli_fname) return {};
    std::string file = info.dli_fname;
    char resolved[PATH_MAX];
    if (realpath(file.c_str(), resolved)) file = resolved;
    return file.substr(0, file.rfind('/') + 1);
}

template <typename F>
F* Bind(void* module, const char* name)
{
    return name ? reinterpret_cast<F*>(dlsym(module, name)) : nullptr;
}

ToolExports LoadTool(const ToolPlugin& plugin)
{
    ToolExports tool;
    tool.module = dlopen((HostFolder() + plugin.file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!tool.module) return tool;
    tool.open = dlsym(tool.module, plugin.open);
    tool.addFrame = Bind<DBC_AddFrameFn>(tool.module, plugin.addFrame);
    tool.close = Bind<Tool_CloseWndFn>(tool.module, plugin.close);
    tool.setLanguage = Bind<Tool_SetLanguageFn>(tool.module, plugin.setLanguage);
    return tool;
}

int SlotOf(int kind)
{
    for (std::size_t i = 0; i < kToolPlugins.size(); ++i) {
        if (kToolPlugins[i].kind == kind) return static_cast<int>(i);
    }
    return -1;
}

class Host {
public:
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host()
    {
        for (auto& tool : m_tools) {
            if (tool && tool->module) dlclose(tool->module);
        }
    }

    char Open(void* frame, int kind, void* parameter)
    {
        if (kind == TOOL_RECORDER) return m_own.OpenRecorder(static_cast<HWND>(frame));
        if (kind == TOOL_OSTREL) return m_own.OpenOstrel(static_cast<HWND>(frame), static_cast<const uint32_t*>(parameter));
        // A tool plug-in's window belongs to a living channel frame.
        if (!::IsWindow(static_cast<HWND>(frame))) return CI_OPEN_NOTHING_STARTED;
        const ToolExports* tool = Load(kind);
        if (!tool || !tool->open) return CI_OPEN_NOTHING_STARTED;
        if (kind == TOOL_ANALYSER) {
            reinterpret_cast<DBC_OpenWndFn*>(tool->open)(frame);
            m_channels.SetAnalyserOpen(frame, true);
        } else {
            if (!parameter) return CI_OPEN_NOTHING_STARTED;
            const auto* channel = static_cast<const uint32_t*>(parameter);
            reinterpret_cast<ChannelTool_OpenWndFn*>(tool->open)(frame, channel[0], channel[1], channel[2]);
        }
        return CI_OPEN_STARTED;
    }

    void AddFrame(void* frame, const CanFrame* frames, int count, int direction)
    {
        if (!m_channels.AddFrame(frame, frames, count, direction)) return;
        DBC_AddFrameFn* addFrame = nullptr;
        {
            std::lock_guard guard(m_lock);
            addFrame = m_tools[SlotOf(TOOL_ANALYSER)]->addFrame;
        }
        if (addFrame) addFrame(frame, frames, static_cast<uint32_t>(count), direction);
    }

    void Close(int kind, void* frame)
    {
        if (kind == TOOL_RECORDER) return m_own.CloseRecorder(static_cast<HWND>(frame));
        if (kind == TOOL_OSTREL) return m_own.CloseOstrel(static_cast<HWND>(frame));
        const int slot = SlotOf(kind);
        if (slot < 0) return;
        if (kind == TOOL_ANALYSER) m_channels.SetAnalyserOpen(frame, false);
        Tool_CloseWndFn* close = nullptr;
        {
            std::lock_guard guard(m_lock);
            if (m_tools[slot]) close = m_tools[slot]->close;
        }
        if (close) close(frame);
    }

    void SetLanguage(int language)
    {
        std::vector<Tool_SetLanguageFn*> targets;
        {
            std::lock_guard guard(m_lock);
            m_language = language;
            for (const auto& tool : m_tools) {
                if (tool && tool->setLanguage) targets.push_back(tool->setLanguage);
            }
        }
        for (Tool_SetLanguageFn* setLanguage : targets) setLanguage(language);
        m_own.SetLanguage(language);
    }

private:
    // The tool plug-in of kind, loaded on first use; null when it is missing. A plug-in
    // loaded here learns the language set before.
    const ToolExports* Load(int kind)
    {
        const int slot = SlotOf(kind);
        if (slot < 0) return nullptr;
        {
            std::lock_guard guard(m_lock);
            if (m_tools[slot]) return m_tools[slot]->module ? &*m_tools[slot] : nullptr;
        }
        ToolExports loaded = LoadTool(kToolPlugins[slot]);
        std::optional<int> language;
        bool published = false;
        {
            std::lock_guard guard(m_lock);
            if (!m_tools[slot]) {
                m_tools[slot] = loaded;
                language = m_language;
                published = true;
            }
        }
        if (!published) {
            // Another thread loaded it first; drop this reference.
            if (loaded.module) dlclose(loaded.module);
        } else if (language && loaded.setLanguage) {
            loaded.setLanguage(*language);
        }
        return m_tools[slot]->module ? &*m_tools[slot] : nullptr;
    }

    std::mutex m_lock;
    // Set once per slot, then unchanged until the host unloads.
    std::array<std::optional<ToolExports>, kToolPlugins.size()> m_tools;
    std::optional<int> m_language;
    morkett::ChannelTools m_channels;
    morkett::OwnTools m_own{m_channels};  // UI thread only
};

Host& TheHost()
{
    static Host host;
    return host;
}

}  // namespace

MORKETT_API char CI_Open(void* frame, int kind, void* parameter)
{
    return TheHost().Open(frame, kind, parameter);
}

MORKETT_API void CI_AddFrame(void* frame, const CanFrame* frames, int count, int direction)
{
    TheHost().AddFrame(frame, frames, count, direction);
}

MORKETT_API void CI_Close(int kind, void* frame)
{
    TheHost().Close(kind, frame);
}

MORKETT_API void CI_SetLanguage(int language)
{
    TheHost().SetLanguage(language);
}
