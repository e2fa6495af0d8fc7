// The loaded library's module handle, kept by its load routine; null where
// the platform has no such handle. The toolkit does not read it: it finds
// the module it is linked into by itself (qzToolkitModule on Windows).
#pragma once

extern void* gModuleInstance;
