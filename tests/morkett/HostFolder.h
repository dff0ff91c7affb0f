// A temporary program folder holding a copy of the host library and, under the tool
// plug-ins' file names, copies of the logging test tool plug-in.
#pragma once

#include "TempDir.h"
#include "TempProgramFolder.h"
#include "morkett.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

class HostFolder {
public:
    explicit HostFolder(std::initializer_list<const char*> tools)
    {
        std::filesystem::copy_file(HOST_FILE, folder_.path() / "Morkett.so");
        for (const char* tool : tools) std::filesystem::copy_file(TOOL_PLUGIN_FILE, folder_.path() / tool);
    }

    const std::string& Folder() const { return programFolder_; }
    std::string HostPath() const { return folder_.file("Morkett.so"); }

    // The calls the copy named tool has logged; empty when it is not loaded.
    std::string Log(const char* tool) const
    {
        void* module = dlopen(folder_.file(tool).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module) return {};
        static char text[1 << 20];
        reinterpret_cast<void (*)(char*, int)>(dlsym(module, "tool_log"))(text, sizeof text);
        dlclose(module);
        return text;
    }

    void SetCallback(const char* tool, void (*fn)(const char*, void*)) const
    {
        void* module = dlopen(folder_.file(tool).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr);
        reinterpret_cast<void (*)(void (*)(const char*, void*))>(dlsym(module, "tool_set_callback"))(fn);
        dlclose(module);
    }

private:
    testsupport::TempDir folder_;
    const std::string programFolder_ = testsupport::MakeProgramFolder(folder_);
};

// The host library loaded from a HostFolder, with its four functions.
class LoadedHost {
public:
    explicit LoadedHost(const HostFolder& folder) : module_(dlopen(folder.HostPath().c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(module_, nullptr) << dlerror();
        open = reinterpret_cast<CI_OpenFn*>(dlsym(module_, "CI_Open"));
        addFrame = reinterpret_cast<CI_AddFrameFn*>(dlsym(module_, "CI_AddFrame"));
        close = reinterpret_cast<CI_CloseFn*>(dlsym(module_, "CI_Close"));
        setLanguage = reinterpret_cast<CI_SetLanguageFn*>(dlsym(module_, "CI_SetLanguage"));
    }
    ~LoadedHost()
    {
        if (module_) dlclose(module_);
    }
    LoadedHost(const LoadedHost&) = delete;
    LoadedHost& operator=(const LoadedHost&) = delete;

    CI_OpenFn* open = nullptr;
    CI_AddFrameFn* addFrame = nullptr;
    CI_CloseFn* close = nullptr;
    CI_SetLanguageFn* setLanguage = nullptr;

private:
    void* module_;
};
