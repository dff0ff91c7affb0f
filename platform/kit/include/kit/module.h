// What each module keeps for itself.
//
// The kit's window layer is one shared object per process (libkit.so in the program folder):
// handles, message queues and delivery are common to the program and every plug-in. Each module
// (the program, a device plug-in, a tool plug-in, the host) still has its own built-in
// resources, its own installed resource manager and its own images, kept by the part of the kit
// that is linked statically into the module with hidden symbols. Kit objects remember the module
// that constructed them (ThisModule, called from inline constructors, so it resolves in the
// constructing module) and ask it for templates, strings and images.
//
// When a module unloads, the windows it made are destroyed (on the window's thread while the
// Qt application exists, otherwise only their handles are made invalid), so no other module is
// left holding a handle whose window procedure is gone.
//
// Code of a module that waits in a modal loop (a message box, a file dialog) holds its module
// loaded meanwhile: an unload asked for during the loop takes effect once the loop has returned
// to that code and the event loop running it has gone on (at the latest when the application's
// loop ends).
#pragma once

#include "kit/wintypes.h"

#include <string>
#include <vector>

class QIcon;

namespace kit {

struct DLGTEMPLATEINFO;

class Module {
public:
    // The module's own dialog template of id; nullptr when it has none.
    virtual const DLGTEMPLATEINFO* FindDialog(UINT id) = 0;
    // Through the module's installed resource manager: a dialog template (nullptr when there is
    // none), a toolbar's commands and a string (false when there is none).
    virtual const DLGTEMPLATEINFO* LoadDialogTemplate(UINT id) = 0;
    virtual bool LoadToolBar(UINT id, std::vector<UINT>& commands) = 0;
    virtual bool LoadString(UINT id, std::string& text) = 0;
    // The module's picture of id (bitmap, icon or toolbar image); a null icon when it has none.
    virtual QIcon LoadImage(UINT id) = 0;
    // A reference that keeps the module's code loaded until it is given to dlclose; nullptr for
    // the program itself and for a module that is already unloading.
    virtual void* Hold() = 0;

protected:
    ~Module() = default;
};

// The module this code is linked into.
Module& ThisModule();

// The module's pictures live in its Qt resources under folder (":/korvane/icons/"), as
// "<id>.svg" or "<id>.png"; two modules' pictures with the same id never meet.
void SetModuleImageFolder(const std::string& folder);

// Destroys (or, without a Qt application or from another thread, invalidates) every window made
// by module. The kit calls it when the module unloads.
void DestroyModuleWindows(const Module& module);

}  // namespace kit
