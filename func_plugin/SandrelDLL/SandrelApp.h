// The analyser plug-in's application: one analyser window per host window, the frames the host
// hands them, and the language library the windows take their texts from. The host calls
// OpenWindow, CloseWindow and SetLanguage on its user-interface thread, which owns the windows,
// and PostFrames on any thread. One lock guards the map; a window is destroyed only after its
// entry is gone, so PostFrames never reaches a window being deleted.
#pragma once

#include "ProgramFolder.h"
#include "SandrelDlg.h"
#include "ToolApp.h"
#include "ToolLanguage.h"

#include <cstdint>
#include <mutex>
#include <string>

class CSandrelDLLApp final : public CToolApp<CSandrelDlg, std::mutex> {
public:
    // programFolder: the running program's folder, holding language/ with config.ini and the
    // language libraries. Loads the built-in resources and the language the setting names.
    explicit CSandrelDLLApp(std::string programFolder = ExecutableFolder());
    // Destroys the windows still open, without telling their hosts, while the Qt application
    // exists (without it the kit has invalidated them); frees the language library.
    ~CSandrelDLLApp();

    // Nothing for a null or dead host, or one that has a window.
    void OpenWindow(HWND host);
    // Copies the frames into host's window's inbox; dropped when host has no window, frames is
    // null or count is 0 or negative (as a signed count). direction: 0 received, else transmitted.
    void PostFrames(HWND host, const CanFrame* frames, uint32_t count, uint8_t direction);
    // 4 Tessup, 9 Varnel, anything else no library; every open window is relabelled.
    void SetLanguage(int32_t code);
    // language/config.ini [LAST] Sel: 0 Chinese, 1 English, anything else nothing.
    void ReadLanguageSetting();

private:
    void FreeLanguageLibrary();

    std::string m_programFolder;
    void* m_hLanguageLib = nullptr;  // window thread only
};
