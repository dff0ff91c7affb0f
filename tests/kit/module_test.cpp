// One window system for the whole process: two modules loaded at run time, each with its own
// kit module part, make windows and message each other's windows.
#include "kit/dialog.h"
#include "kit/resources.h"
#include "kit/window.h"

#include "QtApp.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::PumpUntil;

constexpr UINT WM_PROBE = WM_USER + 7;

// One loaded test module and its functions.
class Module {
public:
    explicit Module(const char* name)
        : m_handle(dlopen((std::string(KIT_TEST_MODULE_DIR) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle) return;
        Init = Bind<void (*)(const char*)>("Module_Init");
        String = Bind<bool (*)(unsigned, std::string*)>("Module_String");
        CreateWindow = Bind<HWND (*)()>("Module_CreateWindow");
        m_received = Bind<void (*)(HWND, std::vector<WPARAM>*)>("Module_Received");
        IsWindowThere = Bind<BOOL (*)(HWND)>("Module_IsWindow");
        Post = Bind<BOOL (*)(HWND, UINT, WPARAM)>("Module_Post");
        Send = Bind<LRESULT (*)(HWND, UINT, WPARAM)>("Module_Send");
        PostBatch = Bind<BOOL (*)(HWND)>("Module_PostBatch");
        FreedBatches = Bind<long (*)()>("Module_FreedBatches");
        Destroy = Bind<void (*)(HWND)>("Module_Destroy");
        Ask = Bind<int (*)(HWND)>("Module_Ask");
    }
    ~Module() { Unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    void Unload()
    {
        if (m_handle) dlclose(m_handle);
        m_handle = nullptr;
    }

    void (*Init)(const char*) = nullptr;
    bool (*String)(unsigned, std::string*) = nullptr;
    HWND (*CreateWindow)() = nullptr;
    // The messages the module's window received, in order.
    std::vector<WPARAM> Received(HWND window) const
    {
        std::vector<WPARAM> received;
        m_received(window, &received);
        return received;
    }
    BOOL (*IsWindowThere)(HWND) = nullptr;
    BOOL (*Post)(HWND, UINT, WPARAM) = nullptr;
    LRESULT (*Send)(HWND, UINT, WPARAM) = nullptr;
    BOOL (*PostBatch)(HWND) = nullptr;
    long (*FreedBatches)() = nullptr;
    void (*Destroy)(HWND) = nullptr;
    int (*Ask)(HWND) = nullptr;

private:
    template <typename Function>
    Function Bind(const char* name)
    {
        return reinterpret_cast<Function>(dlsym(m_handle, name));
    }

    void* m_handle;
    void (*m_received)(HWND, std::vector<WPARAM>*) = nullptr;
};

class ModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::App();
        ASSERT_TRUE(a.Loaded()) << dlerror();
        ASSERT_TRUE(b.Loaded()) << dlerror();
    }

    Module a{"module_a"};
    Module b{"module_b"};
};

std::vector<WPARAM> Sequence(WPARAM first, WPARAM count)
{
    std::vector<WPARAM> values;
    for (WPARAM i = 0; i < count; ++i) values.push_back(first + i);
    return values;
}

TEST_F(ModuleTest, HandlesOfOneModuleAreValidInEveryOther)
{
    const HWND inA = a.CreateWindow();
    const HWND inB = b.CreateWindow();
    ASSERT_NE(inA, nullptr);
    ASSERT_NE(inB, nullptr);
    EXPECT_NE(inA, inB);
    EXPECT_TRUE(a.IsWindowThere(inB));
    EXPECT_TRUE(b.IsWindowThere(inA));
    EXPECT_TRUE(IsWindow(inA));
    a.Destroy(inA);
    EXPECT_FALSE(b.IsWindowThere(inA));
    b.Destroy(inB);
}

// Messages between the modules' windows, posted and sent, from the UI thread and from a worker
// thread of the sending module: all arrive, in order.
TEST_F(ModuleTest, MessagesPassBothWaysFromAnyThread)
{
    const HWND inA = a.CreateWindow();
    const HWND inB = b.CreateWindow();
    for (WPARAM i = 0; i < 50; ++i) ASSERT_TRUE(b.Post(inA, WM_PROBE, i));
    EXPECT_EQ(a.Send(inB, WM_PROBE, 7), 14);
    LRESULT sentFromWorker = 0;
    std::thread worker([&] {
        for (WPARAM i = 50; i < 100; ++i) b.Post(inA, WM_PROBE, i);
        sentFromWorker = a.Send(inB, WM_PROBE, 21);
    });
    ASSERT_TRUE(PumpUntil([&] { return a.Received(inA).size() == 100 && b.Received(inB).size() == 2; }));
    worker.join();
    EXPECT_EQ(a.Received(inA), Sequence(0, 100));
    EXPECT_EQ(b.Received(inB), (std::vector<WPARAM>{7, 21}));
    EXPECT_EQ(sentFromWorker, 42);
    a.Destroy(inA);
    b.Destroy(inB);
}

TEST_F(ModuleTest, EachModuleKeepsItsOwnResources)
{
    a.Init("from A");
    b.Init("from B");
    std::string text;
    ASSERT_TRUE(a.String(1, &text));
    EXPECT_EQ(text, "from A");
    ASSERT_TRUE(b.String(1, &text));
    EXPECT_EQ(text, "from B");
    EXPECT_FALSE(kit::XTPResourceManager()->LoadString(&text, 1));
}

TEST_F(ModuleTest, UnloadingAModuleEndsItsWindows)
{
    const HWND inA = a.CreateWindow();
    const HWND inB = b.CreateWindow();
    b.Unload();
    EXPECT_FALSE(a.IsWindowThere(inB));
    EXPECT_FALSE(a.Post(inB, WM_PROBE, 1));
    EXPECT_EQ(a.Send(inB, WM_PROBE, 1), 0);
    EXPECT_TRUE(a.IsWindowThere(inA));
    a.Destroy(inA);
}

// The module's code waits in its box for the answer: an unload asked for meanwhile leaves the box
// and its owner open, gives the answer back to that code, and ends the module's windows once
// control is back in the event loop.
TEST_F(ModuleTest, UnloadingWhileTheModulesBoxIsOpenWaitsUntilItIsAnswered)
{
    const HWND inB = b.CreateWindow();
    int (*ask)(HWND) = b.Ask;
    bool stayedOpen = false;
    testsupport::WhenModal([&](QWidget* modal) {
        b.Unload();
        stayedOpen = IsWindow(inB) && modal->isVisible();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(ask(inB), IDYES);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(IsWindow(inB));
    // The module was asked from outside any event loop: its deferred release is carried out on
    // request, as the application's loop does when it ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsWindow(inB));
}

// A window destroyed while batches that own memory wait for it hands every one of them back.
TEST_F(ModuleTest, PendingBatchesAreHandedBackWhenTheWindowGoes)
{
    constexpr long kBatches = 100000;
    const HWND inA = a.CreateWindow();
    const long freedBefore = a.FreedBatches();
    std::thread worker([&] {
        for (long i = 0; i < kBatches; ++i) ASSERT_TRUE(a.PostBatch(inA));
    });
    worker.join();
    a.Destroy(inA);
    EXPECT_EQ(a.FreedBatches() - freedBefore, kBatches);
    EXPECT_FALSE(a.PostBatch(inA));
    EXPECT_EQ(a.FreedBatches() - freedBefore, kBatches + 1);
}

// A worker sending to a window of another module while it is destroyed gets 0 and never hangs.
TEST_F(ModuleTest, SendToAWindowThatGoesReturnsZero)
{
    const HWND inA = a.CreateWindow();
    std::atomic<bool> started = false;
    std::atomic<LRESULT> last = -1;
    std::thread worker([&] {
        for (;;) {
            const LRESULT result = b.Send(inA, WM_PROBE, 1);
            started = true;
            if (result == 0) {
                last = result;
                return;
            }
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    a.Destroy(inA);
    worker.join();
    EXPECT_EQ(last, 0);
}

}  // namespace
