// The bundle's editor UI on a real X server (run-with-xvfb.sh starts one),
// reached as an LV2 host reaches it: the plug-in module and the UI module
// are loaded from the built bundle, the plug-in instantiated and run, and
// the UI instantiated through its descriptor with a parent window, the
// instance-access feature, ui:resize and ui:touch. The UI's window must sit
// inside the parent at the editor's size and show what the VST 2 editor of
// an in-process plug-in shows after the same audio; a host's port change
// must show in it; a drag on a slider, a typed value and a wheel notch must
// each reach write_function between a grab and a release of the port.
// Without what it needs, the UI is refused with no window left behind.
#include "QzEditorRender.h"
#include "QzPluginModule.h"
#include "QzTestScene.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

constexpr int cWidth = 580;
constexpr int cHeight = 960;
constexpr const char* cPluginUri = "urn:qztympora:lv2:qztympora";
constexpr const char* cInstanceAccess = "http://lv2plug.in/ns/ext/instance-access";
// The face's ports: audio 0..3, MIDI out 4, latency 5, MIDI in 6, then one
// control port per parameter.
constexpr std::uint32_t cFirstParameterPort = 7;
constexpr std::int32_t cParameters = 461;
// Band 1's cutoff, shown by grid cell 3.
constexpr std::int32_t cCutoff = 24;
constexpr int cBlock = 512;

struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, &UridMap::mapUri};
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
};

// What the UI told its host.
struct UiHost
{
    struct Write
    {
        std::uint32_t port, size, protocol;
        float value;
        // Grabs and releases told before this write.
        size_t touchesBefore;
    };
    std::vector<Write> writes;
    // +port for a grab, -port for a release.
    std::vector<long> touches;
    std::vector<std::pair<int, int>> sizes;

    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
                      std::uint32_t protocol, const void* buffer)
    {
        auto* host = static_cast<UiHost*>(controller);
        float value = std::numeric_limits<float>::quiet_NaN();
        if (size == sizeof(float))
            std::memcpy(&value, buffer, sizeof(value));
        host->writes.push_back({port, size, protocol, value, host->touches.size()});
    }
    static void touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed)
    {
        static_cast<UiHost*>(handle)->touches.push_back(grabbed ? long(port) : -long(port));
    }
    static int resize(LV2UI_Feature_Handle handle, int width, int height)
    {
        static_cast<UiHost*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }
};

class Lv2UiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
        std::string error;
        ASSERT_TRUE(pluginModule.open(QZ_LV2_BUNDLE "/qztympora.so", error)) << error;
        ASSERT_TRUE(uiModule.open(QZ_LV2_BUNDLE "/qztympora_ui.so", error)) << error;
        auto pluginEntry =
            reinterpret_cast<LV2_Descriptor_Function>(pluginModule.findSymbol("lv2_descriptor"));
        auto uiEntry =
            reinterpret_cast<LV2UI_DescriptorFunction>(uiModule.findSymbol("lv2ui_descriptor"));
        ASSERT_NE(pluginEntry, nullptr);
        ASSERT_NE(uiEntry, nullptr);
        plugin = pluginEntry(0);
        ui = uiEntry(0);
        ASSERT_NE(plugin, nullptr);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(uiEntry(1), nullptr);
        EXPECT_STREQ(ui->URI, "urn:qztympora:lv2:qztympora#editor");
        idleInterface =
            static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);

        const LV2_Feature* pluginFeatures[] = {&mapFeature, nullptr};
        instance = plugin->instantiate(plugin, 44100.0, QZ_LV2_BUNDLE "/", pluginFeatures);
        ASSERT_NE(instance, nullptr);
        plugin->connect_port(instance, 0, input.data());
        plugin->connect_port(instance, 1, input.data());
        plugin->connect_port(instance, 2, output[0].data());
        plugin->connect_port(instance, 3, output[1].data());
        plugin->connect_port(instance, 5, &latency);
        plugin->activate(instance);

        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, cWidth, cHeight, 0,
                                     0, 0xFFFFFF);
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
    }

    void TearDown() override
    {
        closeUi();
        if (instance != nullptr)
        {
            plugin->deactivate(instance);
            plugin->cleanup(instance);
        }
        uiModule.close();
        pluginModule.close();
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // The features as a host that offers everything passes them.
    std::vector<LV2_Feature> allFeatures()
    {
        return {{cInstanceAccess, instance},
                {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))},
                {LV2_UI__idleInterface, nullptr},
                {LV2_UI__resize, &resize},
                {LV2_UI__touch, &touch},
                mapFeature};
    }

    LV2UI_Handle instantiate(const std::vector<LV2_Feature>& features,
                             const char* pluginUri = cPluginUri, bool withWrite = true)
    {
        std::vector<const LV2_Feature*> list;
        for (const LV2_Feature& feature : features)
            list.push_back(&feature);
        list.push_back(nullptr);
        widget = reinterpret_cast<LV2UI_Widget>(1);
        return ui->instantiate(ui, pluginUri, QZ_LV2_BUNDLE "/",
                               withWrite ? UiHost::write : nullptr, &host, &widget, list.data());
    }

    void openUi()
    {
        handle = instantiate(allFeatures());
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(widget, nullptr);
        idleFor(400);
    }

    void closeUi()
    {
        if (handle != nullptr)
            ui->cleanup(handle);
        handle = nullptr;
    }

    // The blocks feedEditorHits sends, through run().
    void feedHits()
    {
        for (int b = 0; b < 40; ++b)
        {
            for (int i = 0; i < cBlock; ++i)
                input[i] = (b * cBlock + i) % 4410 < 30 ? 0.9f : 0.0f;
            plugin->run(instance, cBlock);
        }
    }

    // A host's change of a control port: the port's new value reaches the
    // plug-in with the next run and the UI as a port event.
    void changePort(std::int32_t index, float value)
    {
        controls[index] = value;
        plugin->connect_port(instance, cFirstParameterPort + index, &controls[index]);
        plugin->run(instance, 0);
        ui->port_event(handle, cFirstParameterPort + index, sizeof(float), 0, &controls[index]);
    }

    void idleFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            EXPECT_EQ(idleInterface->idle(handle), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::vector<Window> childrenOfParent()
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &parentOfParent, &children, &count);
        std::vector<Window> list(children, children + count);
        if (children != nullptr)
            XFree(children);
        return list;
    }

    QzPixelSurface readWindow(Window window)
    {
        XSync(display, False);
        XImage* image = XGetImage(display, window, 0, 0, cWidth, cHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return QzPixelSurface();
        QzPixelSurface surface(cWidth, cHeight);
        for (int y = 0; y < cHeight; ++y)
            for (int x = 0; x < cWidth; ++x)
                surface.at(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return surface;
    }

    Window uiWindow() const { return static_cast<Window>(reinterpret_cast<uintptr_t>(widget)); }

    CPoint uiOrigin()
    {
        int rootX = 0, rootY = 0;
        Window unused;
        XTranslateCoordinates(display, uiWindow(), DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                              &unused);
        return CPoint(rootX, rootY);
    }

    // Runs the user's input on a connection of its own while the host idles
    // the UI, then idles a little more.
    void asUser(const std::function<void(Display*)>& input)
    {
        std::atomic<bool> done{false};
        std::thread user(
            [&]
            {
                Display* d = XOpenDisplay(nullptr);
                input(d);
                XCloseDisplay(d);
                done = true;
            });
        while (!done)
            idleFor(10);
        user.join();
        idleFor(200);
    }

    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

    static void click(Display* d, unsigned button)
    {
        XTestFakeButtonEvent(d, button, True, 0);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XTestFakeButtonEvent(d, button, False, 0);
        XFlush(d);
    }

    static void key(Display* d, KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(d, symbol);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XFlush(d);
        pause();
    }

    // Every write since the last clear went to the port, as one float
    // between one grab and its release.
    void expectOneGesture(std::uint32_t port)
    {
        EXPECT_EQ(host.touches, (std::vector<long>{long(port), -long(port)}));
        ASSERT_FALSE(host.writes.empty());
        for (const UiHost::Write& write : host.writes)
        {
            EXPECT_EQ(write.port, port);
            EXPECT_EQ(write.size, sizeof(float));
            EXPECT_EQ(write.protocol, 0u);
            EXPECT_EQ(write.touchesBefore, 1u);
        }
    }

    void clearHost()
    {
        host.writes.clear();
        host.touches.clear();
    }

    QzPluginModule pluginModule;
    QzPluginModule uiModule;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    UridMap uris;
    LV2_Feature mapFeature{LV2_URID__map, &uris.map};
    LV2_Handle instance = nullptr;
    std::vector<float> input = std::vector<float>(cBlock, 0.0f);
    std::vector<float> output[2] = {std::vector<float>(cBlock), std::vector<float>(cBlock)};
    float latency = 0.0f;
    std::vector<float> controls = std::vector<float>(cParameters, 0.0f);
    UiHost host;
    LV2UI_Resize resize{&host, UiHost::resize};
    LV2UI_Touch touch{&host, UiHost::touch};
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(Lv2UiTest, OpensInTheParentAtTheEditorsSizeShowingTheRunningInstance)
{
    feedHits();
    openUi();
    EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{cWidth, cHeight}}));
    EXPECT_EQ(childrenOfParent(), std::vector<Window>{uiWindow()});
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, uiWindow(), &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, cWidth);
    EXPECT_EQ(attributes.height, cHeight);
    // The envelope displays show the instance's audio, as the VST 2 editor
    // of a plug-in given the same blocks does.
    EXPECT_EQ(differingPixels(readWindow(uiWindow()), renderEditorAfterHits()), 0);
    EXPECT_TRUE(host.writes.empty());

    closeUi();
    XSync(display, False);
    EXPECT_TRUE(childrenOfParent().empty());
}

TEST_F(Lv2UiTest, HostsPortChangesShowAndNonsenseIsIgnored)
{
    feedHits();
    openUi();
    const QzPixelSurface before = readWindow(uiWindow());
    ASSERT_EQ(differingPixels(before, renderEditorAfterHits()), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float half = 0.5f;
    const double wide = 0.5;
    struct Event
    {
        const char* what;
        std::uint32_t port, size, format;
        const void* buffer;
    };
    const Event ignored[] = {
        {"the latency output", 5, sizeof(float), 0, &half},
        {"a port past the last", cFirstParameterPort + cParameters, sizeof(float), 0, &half},
        {"an atom protocol", cFirstParameterPort + cCutoff, sizeof(float), 1, &half},
        {"a double", cFirstParameterPort + cCutoff, sizeof(double), 0, &wide},
        {"no buffer", cFirstParameterPort + cCutoff, sizeof(float), 0, nullptr},
        {"not a number", cFirstParameterPort + cCutoff, sizeof(float), 0, &nan},
    };
    for (const Event& event : ignored)
    {
        ui->port_event(handle, event.port, event.size, event.format, event.buffer);
        idleFor(60);
        EXPECT_EQ(differingPixels(readWindow(uiWindow()), before), 0) << event.what;
    }

    // Automation moves band 1's cutoff: the cell, its slider and the filter
    // display show it as the VST 2 editor shows the same change.
    changePort(cCutoff, 0.25f);
    idleFor(200);
    const QzPixelSurface moved = renderHeadlessEditor(
        [](QzTympora& reference)
        {
            feedEditorHits(reference.getAeffect());
            reference.setParameter(cCutoff, 0.25f);
        },
        3);
    const QzPixelSurface shown = readWindow(uiWindow());
    EXPECT_GT(differingPixels(shown, before), 0);
    EXPECT_EQ(differingPixels(shown, moved), 0);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(Lv2UiTest, DragReachesTheHostBetweenAGrabAndAReleaseOfThePort)
{
    openUi();
    int rootX = 0, rootY = 0;
    Window unused;
    XTranslateCoordinates(display, uiWindow(), DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &unused);
    // Cell 3's slider lies at 8..188, 209..221; its handle, 6 pixels wide,
    // starts at the instance's value, the first factory program's.
    FakeHost fresh;
    ScopedHost scoped(fresh);
    const float before = QzTympora(FakeHost::callback).getParameter(cCutoff);
    const int handleX = 8 + static_cast<int>(before * 174.0f) + 3;
    ASSERT_GT(handleX, 80);
    std::atomic<bool> released{false};
    std::thread user(
        [rootX, rootY, handleX, &released]
        {
            Display* input = XOpenDisplay(nullptr);
            auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
            XTestFakeMotionEvent(input, -1, rootX + handleX, rootY + 215, 0);
            XFlush(input);
            pause();
            XTestFakeButtonEvent(input, 1, True, 0);
            XFlush(input);
            for (int x = handleX - 10; x >= 60; x -= 10)
            {
                pause();
                XTestFakeMotionEvent(input, -1, rootX + x, rootY + 215, 0);
                XFlush(input);
            }
            pause();
            XTestFakeButtonEvent(input, 1, False, 0);
            XFlush(input);
            XCloseDisplay(input);
            released = true;
        });
    while (!released)
        idleFor(10);
    user.join();
    idleFor(200);

    expectOneGesture(cFirstParameterPort + cCutoff);
    ASSERT_FALSE(host.writes.empty());
    EXPECT_NEAR(host.writes.back().value, (60.0f - 3.0f - 8.0f) / 174.0f, 1e-4f);
}

TEST_F(Lv2UiTest, TypedValueAndWheelReachTheHostAsOneGestureEach)
{
    openUi();
    const CPoint origin = uiOrigin();
    FakeHost fresh;
    ScopedHost scoped(fresh);
    QzTympora reference(FakeHost::callback);

    // Double click on cell 3's value (band 1's cutoff: the value display
    // ends at x = 188 on the line y = 198..209), type 120hz, Return: the
    // window takes the keys itself, as no LV2 host passes them on.
    asUser(
        [origin](Display* d)
        {
            XTestFakeMotionEvent(d, -1, origin.x + 180, origin.y + 203, 0);
            XFlush(d);
            pause();
            click(d, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            click(d, 1);
            pause();
            for (KeySym symbol : {XK_1, XK_2, XK_0, XK_h, XK_z})
                key(d, symbol);
            key(d, XK_Return);
        });
    expectOneGesture(cFirstParameterPort + cCutoff);
    ASSERT_EQ(host.writes.size(), 1u);
    char shown[64] = {};
    reference.getParameterDisplayAt(cCutoff, host.writes[0].value, shown);
    EXPECT_STREQ(shown, "120.000");

    // One wheel notch up over cell 4's slider (band 2's cutoff, row 1
    // column 1: x 199..379, y 209..221): a hundredth of the range.
    clearHost();
    asUser(
        [origin](Display* d)
        {
            XTestFakeMotionEvent(d, -1, origin.x + 300, origin.y + 215, 0);
            XFlush(d);
            pause();
            click(d, 4);
        });
    expectOneGesture(cFirstParameterPort + cCutoff + 1);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_NEAR(host.writes[0].value - reference.getParameter(cCutoff + 1), 0.01f, 1e-5f);
}

TEST_F(Lv2UiTest, RefusedWithoutWhatItNeedsAndLeavesNoWindow)
{
    const auto without = [this](const char* uri, const char* other = "")
    {
        std::vector<LV2_Feature> features;
        for (const LV2_Feature& feature : allFeatures())
            if (std::strcmp(feature.URI, uri) != 0 && std::strcmp(feature.URI, other) != 0)
                features.push_back(feature);
        return features;
    };
    const auto withData = [this](const char* uri, void* data)
    {
        std::vector<LV2_Feature> features = allFeatures();
        for (LV2_Feature& feature : features)
            if (std::strcmp(feature.URI, uri) == 0)
                feature.data = data;
        return features;
    };
    struct Case
    {
        const char* what;
        std::vector<LV2_Feature> features;
        const char* pluginUri;
        bool withWrite;
    };
    const Case cases[] = {
        {"no instance access", without(cInstanceAccess), cPluginUri, true},
        {"a null instance", withData(cInstanceAccess, nullptr), cPluginUri, true},
        {"no parent window", without(LV2_UI__parent), cPluginUri, true},
        {"a null parent window", withData(LV2_UI__parent, nullptr), cPluginUri, true},
        {"no idle interface", without(LV2_UI__idleInterface), cPluginUri, true},
        {"another plug-in", allFeatures(), "urn:another:plugin", true},
        {"no write function", allFeatures(), cPluginUri, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(instantiate(c.features, c.pluginUri, c.withWrite), nullptr) << c.what;
        EXPECT_EQ(widget, nullptr) << c.what;
        XSync(display, False);
        EXPECT_TRUE(childrenOfParent().empty()) << c.what;
    }
    // Nothing but an X server missing: the UI's window has a connection of
    // its own, which cannot be had.
    const std::string server = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(instantiate(allFeatures()), nullptr);
    setenv("DISPLAY", server.c_str(), 1);
    EXPECT_EQ(widget, nullptr);
    EXPECT_TRUE(childrenOfParent().empty());
    EXPECT_TRUE(host.sizes.empty());

    // Without the optional features it opens all the same.
    handle = instantiate(without(LV2_UI__resize, LV2_UI__touch));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(childrenOfParent(), std::vector<Window>{uiWindow()});
}

} // namespace
