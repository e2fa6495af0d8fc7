// The loaded library's module handle, kept by its load routine; resources
// (bitmaps) are found through it. Null where the platform has no such handle.
#pragma once

extern void* gModuleInstance;
