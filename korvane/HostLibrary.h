// The main program's binding of the analysis host: the library and its four CI_ functions,
// bound by name. A missing library or function makes each call of that function a no-op.
// Bound at start-up and freed at exit on the UI thread; the receive and send threads read
// the binding in between.
#pragma once

#include "morkett.h"

#include <atomic>
#include <string>

class CHostLibrary {
public:
    CHostLibrary() = default;
    ~CHostLibrary() { Free(); }
    CHostLibrary(const CHostLibrary&) = delete;
    CHostLibrary& operator=(const CHostLibrary&) = delete;

    // Loads the library at path and binds what it has; a bound library is kept.
    void Bind(const std::string& path);
    // Unbinds and frees the library.
    void Free();
    bool IsLoaded() const { return m_module.load() != nullptr; }
    // Whether CI_Open is bound (the tool commands open nothing without it).
    bool CanOpen() const { return m_open.load() != nullptr; }

    // CI_OPEN_NOTHING_STARTED when CI_Open is not bound.
    char Open(void* frame, int kind, void* parameter) const;
    void AddFrame(void* frame, const CanFrame* frames, int count, int direction) const;
    void Close(int kind, void* frame) const;
    void SetLanguage(int language) const;

private:
    std::atomic<void*> m_module{nullptr};
    std::atomic<CI_OpenFn*> m_open{nullptr};
    std::atomic<CI_AddFrameFn*> m_addFrame{nullptr};
    std::atomic<CI_CloseFn*> m_close{nullptr};
    std::atomic<CI_SetLanguageFn*> m_setLanguage{nullptr};
};
