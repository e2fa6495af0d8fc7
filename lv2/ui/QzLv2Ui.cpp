/*
 * Builds the editor inside the host's window and keeps one table of normalised values between the
 * two. create checks what the host offers, the constructor fills the table from the running
 * instance, and open then makes the window. Afterwards values flow two ways: portEvent takes the
 * host's changes into the table and the editor, while editParameter takes the user's changes into
 * the table, the editor and the host's write function. Edit gestures travel apart from the values,
 * through editorHostCallback.
 */
#include "QzLv2Ui.h"

#include "CFrame.h"
#include "QzLv2InstanceAccess.h"
#include "QzLv2Plugin.h"
#include "QzTymporaEditor.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
const LV2_Feature* findFeature(const LV2_Feature* const* features, const char* uri)
{
    // The feature array ends with a null pointer; a null array counts as empty.
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (features[i]->URI != nullptr && std::strcmp(features[i]->URI, uri) == 0)
            return features[i];
    return nullptr;
}

template <typename Data>
const Data* featureData(const LV2_Feature* const* features, const char* uri)
{
    const LV2_Feature* feature = findFeature(features, uri);
    // An absent feature and one with null data both give null, so callers need a single test.
    return feature != nullptr ? static_cast<const Data*>(feature->data) : nullptr;
}

std::uint32_t portOf(std::int32_t index)
{
    // Parameter 0 sits on the first parameter port and the rest follow in index order; portEvent
    // does the reverse.
    return QzLv2Plugin::cPortFirstParameter + static_cast<std::uint32_t>(index);
}
} // namespace

QzLv2Ui* QzLv2Ui::create(const char* pluginUri, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
    // Cleared first, so that each refusal below leaves the host with a null widget.
    if (widget != nullptr)
        *widget = nullptr;
    if (pluginUri == nullptr || std::strcmp(pluginUri, QzLv2Plugin::cUri) != 0 ||
        write == nullptr || widget == nullptr)
        return nullptr;
    const LV2_Feature* access = findFeature(features, cInstanceAccessUri);
    const LV2_Feature* parent = findFeature(features, LV2_UI__parent);
    // The host drives the editor through the idle interface; one that does
    // not say it will would leave the window without events and redraws.
    if (access == nullptr || access->data == nullptr || parent == nullptr ||
        parent->data == nullptr || findFeature(features, LV2_UI__idleInterface) == nullptr)
        return nullptr;
    // Only a borrowed pointer is held here; the UI keeps its own copy of this object.
    const QzLv2InstanceAccess instance(access->data);
    if (!instance.isValid())
        return nullptr;
    Host host;
    host.write = write;
    host.controller = controller;
    host.resize = featureData<LV2UI_Resize>(features, LV2_UI__resize);
    host.touch = featureData<LV2UI_Touch>(features, LV2_UI__touch);
    // The nothrow form turns failed memory into null. If open fails, the unique_ptr destroys the
    // half-built UI, whose destructor closes whatever editor exists.
    std::unique_ptr<QzLv2Ui> ui(new (std::nothrow) QzLv2Ui(instance, host));
    if (!ui || !ui->open(parent->data, widget))
        return nullptr;
    // From here the host owns the object through its handle, until cleanup deletes it.
    return ui.release();
}

QzLv2Ui::QzLv2Ui(const QzLv2InstanceAccess& instance, const Host& host)
    : instance(instance), host(host), editorHost(editorHostCallback, 0, 0)
{
    // The static callback finds its way back to this object through user, so it must be set before
    // open creates the editor.
    editorHost.getAeffect()->user = this;
    // Until the host reports the ports, the instance's values are the best
    // knowledge of them.
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        values[i] = instance.getParameterValue(i);
}

QzLv2Ui::~QzLv2Ui()
{
    // Closed while the table, the host functions and editorHost still exist, since members are
    // destroyed only after this body.
    if (editor)
        editor->close();
}

bool QzLv2Ui::open(void* parent, LV2UI_Widget* widget)
{
    editor.reset(new (std::nothrow) QzTymporaEditor(this));
    if (!editor || !editor->open(parent))
        return false;
    QzNativeWindow* window =
        editor->getFrame() != nullptr ? editor->getFrame()->getNativeWindow() : nullptr;
    // Checked before the widget is written, so the host never receives the handle of a window that
    // did not open.
    if (window == nullptr || !window->isOpen())
        return false;
    *widget = window->getHandle();
    // The size is only a request to the host: without the resize feature or a rectangle, opening
    // still succeeds.
    ERect* rect = nullptr;
    if (host.resize != nullptr && host.resize->ui_resize != nullptr && editor->getRect(&rect) &&
        rect != nullptr)
        host.resize->ui_resize(host.resize->handle, rect->right - rect->left,
                               rect->bottom - rect->top);
    return true;
}

void QzLv2Ui::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format,
                        const void* buffer)
{
    // Ports below the first parameter must be turned away here, as the unsigned subtraction
    // further down would wrap to a huge index.
    if (format != 0 || size != sizeof(float) || buffer == nullptr ||
        port < QzLv2Plugin::cPortFirstParameter || port >= QzLv2Plugin::cNumOfPorts)
        return;
    float value = 0.0f;
    // Copied bytewise, so the host's buffer needs no particular alignment.
    std::memcpy(&value, buffer, sizeof(value));
    if (!std::isfinite(value))
        return;
    const std::int32_t index = static_cast<std::int32_t>(port - QzLv2Plugin::cPortFirstParameter);
    // Shown as the plug-in stores it: clamped, whole steps whole.
    values[index] = instance.renormalizeParameter(index, value);
    // Only the editor is told; writing back to the host here would echo its own change.
    editor->setParameter(index, values[index]);
}

int QzLv2Ui::idle()
{
    editor->idle();
    return 0;
}

float QzLv2Ui::getParameterValue(std::int32_t index)
{
    return isParameter(index) ? values[index] : 0.0f;
}

void QzLv2Ui::editParameter(std::int32_t index, float normalised)
{
    if (!isParameter(index) || !std::isfinite(normalised))
        return;
    // The stored form is computed once, so that the table, the editor and the host all receive the
    // same number, even where the editor asked for a value between steps.
    float value = instance.renormalizeParameter(index, normalised);
    values[index] = value;
    editor->setParameter(index, value);
    // Format 0 means a plain float, the same form that portEvent accepts.
    host.write(host.controller, portOf(index), sizeof(float), 0, &value);
}

void QzLv2Ui::getValueText(std::int32_t index, char* text)
{
    // The text is made from the table's value rather than the instance's, so it agrees with what
    // the editor shows while the instance has yet to take over an edit.
    instance.getValueTextAt(index, getParameterValue(index), text);
}

VstIntPtr VSTCALLBACK QzLv2Ui::editorHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr, void*, float)
{
    QzLv2Ui* ui = effect != nullptr ? static_cast<QzLv2Ui*>(effect->user) : nullptr;
    switch (opcode)
    {
    // Answered without the UI object, so it does not depend on user being set.
    case audioMasterVersion:
        return 2400;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        if (ui == nullptr || !isParameter(index) || ui->host.touch == nullptr ||
            ui->host.touch->touch == nullptr)
            return 0;
        // True marks the start of a gesture and false its end; both must reach the host, or it
        // would take the control as still held.
        ui->host.touch->touch(ui->host.touch->handle, portOf(index),
                              opcode == audioMasterBeginEdit);
        return 1;
    default:
        return 0;
    }
}
