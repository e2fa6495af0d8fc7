// The LV2 UI library's entry point: the descriptor of the plug-in's editor
// as an X11 UI. Nothing crosses into the host as an exception.
#include "QzLv2Ui.h"

#include <cstring>

namespace
{
QzLv2Ui* uiOf(LV2UI_Handle handle)
{
    // The cast is exact because instantiate returned this very pointer type as the handle.
    return static_cast<QzLv2Ui*>(handle);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    try
    {
        return QzLv2Ui::create(pluginUri, write, controller, widget, features);
    }
    catch (...)
    {
        // The exception may come after open stored the window's handle, and by then the window's
        // owner is being destroyed.
        if (widget != nullptr)
            *widget = nullptr;
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle)
{
    try
    {
        // Deleting closes the editor, so the handle must not be used afterwards.
        delete uiOf(handle);
    }
    catch (...)
    {
    }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    try
    {
        uiOf(handle)->portEvent(port, size, format, buffer);
    }
    catch (...)
    {
    }
}

int idle(LV2UI_Handle handle)
{
    try
    {
        return uiOf(handle)->idle();
    }
    catch (...)
    {
        // Zero tells the host that the UI is still open, so one failed idle does not end it.
        return 0;
    }
}

const LV2UI_Idle_Interface cIdleInterface = {idle};

const void* extensionData(const char* uri)
{
    // The host asks by URI and gets null for other extensions.
    return uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &cIdleInterface
                                                                          : nullptr;
}

const LV2UI_Descriptor cDescriptor = {QzLv2Ui::cUri, instantiate, cleanup, portEvent,
                                      extensionData};
} // namespace

// The host looks this name up in the library, hence C linkage and default visibility.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index)
{
    // Hosts count up from 0 until they get null, so null at 1 ends the list.
    return index == 0 ? &cDescriptor : nullptr;
}
