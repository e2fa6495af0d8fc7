// A shared library that loads but is no VST 2 plug-in.
extern "C" __attribute__((visibility("default"))) int qzNotAPlugin()
{
    return 0;
}
