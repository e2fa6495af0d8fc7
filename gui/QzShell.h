// Opens a link (web address, mailto: address) in the user's default handler:
// with the shell's "open" verb on Windows, with xdg-open on Linux. The target
// is handed over as one argument, never through a command line. The result
// says only whether the handler could be started.
// User-interface thread.
#pragma once

bool qzOpenLink(const char* target);
