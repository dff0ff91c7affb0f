/*
 * Loads the host library with dlopen and looks up its four functions with dlsym. Each pointer is
 * kept atomic, and each call reads its pointer once and skips the call when it is null.
 */
#include "HostLibrary.h"

#include <dlfcn.h>

namespace {

template <typename F>
F* Bind(void* module, const char* name)
{
    return reinterpret_cast<F*>(dlsym(module, name));
}

}  // namespace

void CHostLibrary::Bind(const std::string& path)
{
    if (IsLoaded()) return;
    // RTLD_NOW resolves the library's symbols at load, so a load that cannot resolve them fails
    // here. RTLD_LOCAL keeps those symbols from other libraries.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    m_open = ::Bind<CI_OpenFn>(module, "CI_Open");
    m_addFrame = ::Bind<CI_AddFrameFn>(module, "CI_AddFrame");
    m_close = ::Bind<CI_CloseFn>(module, "CI_Close");
    m_setLanguage = ::Bind<CI_SetLanguageFn>(module, "CI_SetLanguage");
    // The module is stored last, so IsLoaded turns true only once the pointers are set.
    m_module = module;
}

void CHostLibrary::Free()
{
    m_open = nullptr;
    m_addFrame = nullptr;
    m_close = nullptr;
    m_setLanguage = nullptr;
    // The pointers are cleared before the library is closed, and exchange lets only one caller
    // reach dlclose.
    if (void* module = m_module.exchange(nullptr)) dlclose(module);
}

char CHostLibrary::Open(void* frame, int kind, void* parameter) const
{
    CI_OpenFn* open = m_open;
    // The local copy makes the null check and the call use the same pointer.
    return open ? open(frame, kind, parameter) : CI_OPEN_NOTHING_STARTED;
}

void CHostLibrary::AddFrame(void* frame, const CanFrame* frames, int count, int direction) const
{
    if (CI_AddFrameFn* addFrame = m_addFrame) addFrame(frame, frames, count, direction);
}

void CHostLibrary::Close(int kind, void* frame) const
{
    if (CI_CloseFn* close = m_close) close(kind, frame);
}

void CHostLibrary::SetLanguage(int language) const
{
    if (CI_SetLanguageFn* setLanguage = m_setLanguage) setLanguage(language);
}
