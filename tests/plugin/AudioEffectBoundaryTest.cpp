// The interface layer's entry points stop every exception: a host calling
// through the AEffect record gets a neutral answer instead.
#include "AudioEffectX.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

// Throws from the overridden entry points and raises the caller's flag on destruction, so a test
// can see both that an exception was stopped and that the object was deleted. The flag must
// outlive the effect.
class ThrowingEffect : public AudioEffectX
{
public:
    explicit ThrowingEffect(bool* deleted) : AudioEffectX(nullptr, 1, 1), deleted(deleted) {}
    ~ThrowingEffect() override { *deleted = true; }

    void setParameter(VstInt32, float) override { throw std::runtime_error("set"); }
    float getParameter(VstInt32) override { throw std::runtime_error("get"); }
    void process(float**, float**, VstInt32) override { throw std::runtime_error("process"); }
    // An int does not derive from std::exception, so only a catch-all handler stops this one.
    void processReplacing(float**, float**, VstInt32) override { throw 42; }
    VstInt32 getVendorVersion() override { throw std::bad_alloc(); }
    void setSampleRate(float) override { throw std::runtime_error("rate"); }

private:
    bool* deleted;
};

TEST(AudioEffectBoundary, NoExceptionLeavesAnEntryPoint)
{
    bool deleted = false;
    // From here on the effect is reached only through its record; the effClose call below is what
    // deletes it.
    AEffect* e = (new ThrowingEffect(&deleted))->getAeffect();
    EXPECT_NO_THROW(e->setParameter(e, 0, 0.5f));
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    float sample = 0.0f;
    float* channels[2] = {&sample, &sample};
    EXPECT_NO_THROW(e->process(e, channels, channels, 1));
    EXPECT_NO_THROW(e->processReplacing(e, channels, channels, 1));
    // The override throws std::bad_alloc here, and the dispatcher must turn it into 0.
    EXPECT_EQ(e->dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f), 0);

    // Unknown opcodes and missing buffers are answered with 0.
    EXPECT_EQ(e->dispatcher(e, 9999, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effGetParamName, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effGetChunk, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, nullptr, 0.0f), 0);

    // Without a host every pin counts as connected.
    auto* effect = static_cast<ThrowingEffect*>(e->object);
    EXPECT_TRUE(effect->isInputConnected(1));
    EXPECT_TRUE(effect->isOutputConnected(0));

    // This has to come last, because the effect is deleted by it and e is not used afterwards.
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE(deleted);
}

// Records the keys the dispatcher hands on; uses only the Return key.
class KeyEditor : public AEffEditor
{
public:
    using AEffEditor::AEffEditor;
    bool onKeyDown(VstKeyCode& key) override
    {
        keys.push_back(key);
        // The result becomes the dispatcher's answer: 1 for a used key, 0 for one left to the
        // host.
        return key.virt == VKEY_RETURN;
    }
    bool onKeyUp(VstKeyCode& key) override
    {
        keys.push_back(key);
        return false;
    }
    std::vector<VstKeyCode> keys;
};

TEST(AudioEffectBoundary, EditorKeysPassWithTheirCodesAndOutOfRangeCodesNameNoKey)
{
    AudioEffectX effect(nullptr, 1, 1);
    AEffect* e = effect.getAeffect();
    // Without an editor no key is used.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
    auto* editor = new KeyEditor(&effect);
    effect.setEditor(editor);
    // The character travels as the index, the virtual key as the value and the modifier as the
    // float.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 0, VKEY_RETURN, nullptr, MODIFIER_SHIFT), 1);
    EXPECT_EQ(e->dispatcher(e, effEditKeyUp, 0, VKEY_RETURN, nullptr, 0.0f), 0);
    // Converting a float to an integer type that cannot hold it is undefined in C++, so huge
    // modifiers of either sign must come out as 0. The character still arrives although the key
    // code is dropped.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'x', 300 + VKEY_RETURN, nullptr, -1e30f), 0);
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'y', -2, nullptr, 1e30f), 0);
    // The key sent before the editor was set is not among the four. The check is fatal because the
    // lines below index the vector.
    ASSERT_EQ(editor->keys.size(), 4u);
    EXPECT_EQ(editor->keys[0].virt, VKEY_RETURN);
    EXPECT_EQ(editor->keys[0].modifier, MODIFIER_SHIFT);
    EXPECT_EQ(editor->keys[2].character, 'x');
    EXPECT_EQ(editor->keys[2].virt, 0);
    EXPECT_EQ(editor->keys[2].modifier, 0);
    EXPECT_EQ(editor->keys[3].virt, 0);
    EXPECT_EQ(editor->keys[3].modifier, 0);
}

} // namespace
