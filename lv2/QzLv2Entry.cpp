// The LV2 library's entry point: the descriptor of the one plug-in it holds.
// Nothing crosses into the host as an exception.
#include "QzLv2Plugin.h"

#include <cstring>

namespace
{
// The handle is the QzLv2Plugin pointer that instantiate returned as void*, so it must be cast
// back to exactly that type.
QzLv2Plugin* faceOf(LV2_Handle instance)
{
    return static_cast<QzLv2Plugin*>(instance);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    try
    {
        // A null from create, for a missing URID map or a refused rate, tells the host the same as
        // the catch below: no instance.
        return QzLv2Plugin::create(sampleRate, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    faceOf(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    faceOf(instance)->activate();
}

void run(LV2_Handle instance, uint32_t sampleCount)
{
    faceOf(instance)->run(sampleCount);
}

// Nothing to undo here: activate does the reset when the host starts again.
void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle instance)
{
    // Ends the ownership that create gave up with release().
    delete faceOf(instance);
}

LV2_State_Status saveState(LV2_Handle instance, LV2_State_Store_Function store,
                           LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    try
    {
        return faceOf(instance)->save(store, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restoreState(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    try
    {
        // Restoring copies the chunk into a vector, so running out of memory can throw here.
        return faceOf(instance)->restore(retrieve, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const LV2_State_Interface cStateInterface = {saveState, restoreState};

const void* extensionData(const char* uri)
{
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &cStateInterface : nullptr;
}

// Filled by position, so the order must match LV2_Descriptor's members.
const LV2_Descriptor cDescriptor = {QzLv2Plugin::cUri, instantiate, connectPort,  activate, run,
                                    deactivate,        cleanup,     extensionData};
} // namespace

// Exported by its C name even when the build hides symbols. Hosts count the index up from 0 until
// they get null, so index 1 ends the list.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(uint32_t index)
{
    return index == 0 ? &cDescriptor : nullptr;
}
