// The plug-in's editor as an LV2 X11 UI: one object per UI instance. It
// opens the editor (QzTymporaEditor) as a child of the host's parent window
// and stands between the editor and the host as the plug-in itself does for
// the VST 2 face:
//
// - the running plug-in instance, which the host hands over through the
//   instance-access feature, answers the parameter facts, the value texts,
//   the name and version and the engine the filter and envelope displays
//   read (the displays only read it, as in the VST 2 face);
// - the parameter values the editor shows are the control ports' values as
//   the host reports them (port_event), which is how automation and presets
//   reach the editor;
// - the user's edits go to the host through write_function on the control
//   ports, and their gestures through the touch feature when the host offers
//   it, so that the host records automation as it does for VST 2 edits.
//
// Nothing here touches what the audio thread needs: the values live in the
// UI object, and the plug-in instance is only read.
//
// What a host must offer: ui:parent (an X11 window id), ui:idleInterface
// (the editor reads its X11 connection and runs its timers at idle) and the
// instance-access feature. ui:resize and ui:touch are used when offered.
// Every call of this class comes on the host's user-interface thread.
#pragma once

#include "AudioEffectX.h"
#include "QzEditedPlugin.h"
#include "QzLv2InstanceAccess.h"
#include "QzParameterIndex.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

class QzTymporaEditor;

class QzLv2Ui final : public QzEditedPlugin
{
public:
    // The URI of the UI, which the plug-in's description names as its ui:ui.
    static constexpr const char* cUri = "urn:qztympora:lv2:qztympora#editor";
    // The URI of the instance-access feature (its data: the LV2_Handle).
    static constexpr const char* cInstanceAccessUri = "http://lv2plug.in/ns/ext/instance-access";

    // What the host gave the UI to reach it.
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        // Null when the host does not offer them.
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
    };

    // Opens the editor in the parent window the features give. Null, and no
    // window, when a required feature is missing, the plug-in URI is not this
    // plug-in's, or the editor cannot open (no X server). widget receives the
    // editor's X11 window.
    static QzLv2Ui* create(const char* pluginUri, LV2UI_Write_Function write,
                           LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features);
    ~QzLv2Ui();
    QzLv2Ui(const QzLv2Ui&) = delete;
    QzLv2Ui& operator=(const QzLv2Ui&) = delete;

    // A control port's new value (format 0, one float). Other ports, other
    // formats and values that are not numbers are ignored.
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                   const void* buffer);
    // The editor's idle: its window's events, its timers, its redraws.
    // Returns 0 while the UI is open.
    int idle();

    QzTymporaEditor& getEditor() { return *editor; }

    // What the editor uses of the plug-in.
    AudioEffect* getHostEffect() override { return &editorHost; }
    float getParameterValue(std::int32_t index) override;
    void editParameter(std::int32_t index, float normalised) override;
    const QzParameter& getParameterFacts(std::int32_t index) const override
    {
        return instance.getParameterFacts(index);
    }
    float renormalizeParameter(std::int32_t index, float normalised) const override
    {
        return instance.renormalizeParameter(index, normalised);
    }
    void getValueText(std::int32_t index, char* text) override;
    void getValueTextAt(std::int32_t index, float normalised, char* text) const override
    {
        instance.getValueTextAt(index, normalised, text);
    }
    void getNameText(char* text) override { instance.getNameText(text); }
    void getVersionText(char* text) const override { instance.getVersionText(text); }
    const QzTriggerEngine& getDisplayView() const override { return instance.getDisplayView(); }
    float getDisplaySampleRate() const override { return instance.getDisplaySampleRate(); }
    // The program dump is the VST 2 face's debugging aid.
    void dumpProgramsInDebugBuild() override {}

private:
    QzLv2Ui(const QzLv2InstanceAccess& instance, const Host& host);
    bool open(void* parent, LV2UI_Widget* widget);
    // The editor's host calls: edit gestures become touches of the port.
    static VstIntPtr VSTCALLBACK editorHostCallback(AEffect* effect, VstInt32 opcode,
                                                    VstInt32 index, VstIntPtr value, void* ptr,
                                                    float opt);
    static bool isParameter(std::int32_t index) { return index >= 0 && index < par_NumOfParams; }

    // The running plug-in, read only.
    QzLv2InstanceAccess instance;
    Host host;
    // The effect the editor's toolkit base sends its host calls to.
    AudioEffectX editorHost;
    std::unique_ptr<QzTymporaEditor> editor;
    // The value of each parameter's control port as the UI last heard it or
    // wrote it, normalised as the plug-in stores it.
    float values[par_NumOfParams] = {};
};
