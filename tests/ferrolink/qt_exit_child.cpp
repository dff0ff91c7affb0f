// A program that uses the Qt SerialBus back-end through libferrolink.so and then ends, for the
// exit tests. Arguments: the library (beside its ferrolink.ini); the plug-in: "virtualcan"
// (device type 22, where a frame must go from channel 0 to channel 1) or "socketcan" (device
// type 23, whose interface does not exist, so the start must fail); "close" or "leave" for its
// device; what becomes of its QApplication before the exit: "destroy", "keep" (exit while it
// exists) or "none" (the program never makes one). It writes "ending" on its standard output
// when its work is done and it begins to end. Exit status 0 when the device did as expected.
#include "ferrolink.h"

#include <QApplication>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kVirtualcanType = 22;
constexpr uint32_t kSocketcanType = 23;

struct Vci {
    decltype(&VCI_OpenDevice) open;
    decltype(&VCI_CloseDevice) close;
    decltype(&VCI_InitCAN) init;
    decltype(&VCI_StartCAN) start;
    decltype(&VCI_ResetCAN) reset;
    decltype(&VCI_Transmit) transmit;
    decltype(&VCI_Receive) receive;
};

template <typename Function>
void Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) {
        std::fprintf(stderr, "qt_exit_child: %s missing\n", name);
        std::exit(3);
    }
}

// 1 Mbit/s, every frame accepted.
constexpr CanInitConfig kConfig{0, 0xFFFFFFFF, 0, 1, 0x00, 0x14, 0};

bool FrameCrossesTheBus(const Vci& vci)
{
    if (vci.open(kVirtualcanType, 0, 0) != 1) return false;
    for (uint32_t can : {0u, 1u}) {
        if (vci.init(kVirtualcanType, 0, can, &kConfig) != 1 || vci.start(kVirtualcanType, 0, can) != 1) return false;
    }
    CanFrame frame{};
    frame.id = 0x123;
    frame.dataLen = 1;
    if (vci.transmit(kVirtualcanType, 0, 0, &frame, 1) != 1) return false;
    CanFrame received{};
    return vci.receive(kVirtualcanType, 0, 1, &received, 1, 5000) == 1 && received.id == 0x123;
}

bool MissingInterfaceDoesNotStart(const Vci& vci)
{
    return vci.open(kSocketcanType, 0, 0) == 1 && vci.init(kSocketcanType, 0, 0, &kConfig) == 1 &&
           vci.start(kSocketcanType, 0, 0) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    const bool virtualcan = std::string(argv[2]) == "virtualcan";
    const uint32_t type = virtualcan ? kVirtualcanType : kSocketcanType;
    const std::string devices = argv[3];
    const std::string application = argv[4];
    std::unique_ptr<QApplication> app;
    if (application != "none") app = std::make_unique<QApplication>(argc, argv);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "qt_exit_child: %s\n", dlerror());
        return 3;
    }
    Vci vci{};
    Bind(library, "VCI_OpenDevice", vci.open);
    Bind(library, "VCI_CloseDevice", vci.close);
    Bind(library, "VCI_InitCAN", vci.init);
    Bind(library, "VCI_StartCAN", vci.start);
    Bind(library, "VCI_ResetCAN", vci.reset);
    Bind(library, "VCI_Transmit", vci.transmit);
    Bind(library, "VCI_Receive", vci.receive);
    if (!(virtualcan ? FrameCrossesTheBus(vci) : MissingInterfaceDoesNotStart(vci))) return 4;

    if (devices == "close") {
        vci.reset(type, 0, 0);
        vci.reset(type, 0, 1);
        vci.close(type, 0);
    }
    std::puts("ending");
    std::fflush(stdout);
    if (application == "destroy") app.reset();
    if (application == "keep") std::exit(0);  // the exit handlers run while the application exists
    return 0;
}
