// A plug-in library as a host opens it, by the system's own loader (one
// source file per system): loaded from a path, its exported entry point found
// by name, unloaded when the object goes. Every program here that loads the
// plug-in binary (the tools, the benchmarks, the tests of the binary) does so
// through this class.
#pragma once

#include "VstTypes.h"

#include <string>

typedef AEffect*(VSTCALLBACK* QzPluginEntry)(audioMasterCallback);

class QzPluginModule
{
public:
    QzPluginModule() = default;
    ~QzPluginModule();
    QzPluginModule(const QzPluginModule&) = delete;
    QzPluginModule& operator=(const QzPluginModule&) = delete;

    // Loads the library at path; on failure returns false with the system's
    // reason in error and holds nothing. On Linux a bare file name means the
    // file in the current folder (dlopen would search the library path); on
    // Windows the system's search order applies, the program's folder first.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return handle != nullptr; }

    // The address of an exported symbol, or nullptr.
    void* findSymbol(const char* name) const;
    // The entry point exported under name, or nullptr.
    QzPluginEntry findEntry(const char* name) const;
    // The VST 2 entry point as hosts look for it: VSTPluginMain, else main.
    QzPluginEntry findVstEntry() const;

    // Unloads the library. False when the system refused (the handle is
    // given up all the same); true when nothing was loaded.
    bool close();

private:
    void* handle = nullptr;
};
