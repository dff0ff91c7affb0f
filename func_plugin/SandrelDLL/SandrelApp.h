// The analyser plug-in's application: one analyser window per host window, the frames the host
// hands them, and the language library the windows take their texts from. The host calls
// OpenWindow, CloseWindow and SetLanguage on its user-interface thread, which owns the windows,
// and PostFrames on any thread. One lock guards the map; a window is destroyed only after its
// entry is gone or while the lock is held, so PostFrames never reaches a window being deleted.
#pragma once

#include "ProgramFolder.h"
#include "SandrelDlg.h"
#include "ToolLanguage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CSandrelDLLApp : public CSandrelDlg::IOnCloseListener {
public:
    // programFolder: the running program's folder, holding language/ with config.ini and the
    // language libraries. Loads the built-in resources and the language the setting names.
    explicit CSandrelDLLApp(std::string programFolder = ExecutableFolder());
    // Destroys the windows still open, without telling their hosts, while the Qt application
    // exists (without it the kit has invalidated them); frees the language library.
    ~CSandrelDLLApp();
    CSandrelDLLApp(const CSandrelDLLApp&) = delete;
    CSandrelDLLApp& operator=(const CSandrelDLLApp&) = delete;

    // Nothing for a null or dead host, or one that has a window.
    void OpenWindow(HWND host);
    // Copies the frames into host's window's inbox; dropped when host has no window, frames is
    // null or count is 0 or negative (as a signed count). direction: 0 received, else transmitted.
    void PostFrames(HWND host, const CanFrame* frames, uint32_t count, uint8_t direction);
    // Closes host's window without telling host; nothing when it has none.
    void CloseWindow(HWND host);
    void CloseAllWindows();
    void RemoveWindow(HWND host);
    // 4 Tessup, 9 Varnel, anything else no library; every open window is relabelled.
    void SetLanguage(int32_t code);
    // language/config.ini [LAST] Sel: 0 Chinese, 1 English, anything else nothing.
    void ReadLanguageSetting();

    // host's window; nullptr when it has none. The host's thread.
    CSandrelDlg* FindWindow(HWND host) const;

    void OnClose(HWND host) override;

private:
    void FreeLanguageLibrary();

    std::string m_programFolder;
    mutable std::mutex m_lock;
    std::map<HWND, CSandrelDlg*> m_windows;
    void* m_hLanguageLib = nullptr;  // window thread only
};
