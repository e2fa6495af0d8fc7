// libsndfile's error texts in the tools' own one-line form: no "System
// error :" or "Error :" prefix, no full stop, and the common failures said
// in words a user can act on.
#pragma once

#include <string>

typedef struct sf_private_tag SNDFILE;

// The reason of the last failure on file, or of the last failed open when
// file is null.
std::string soundFileReason(SNDFILE* file);

// The reason for one of libsndfile's error numbers (as sf_close returns).
std::string soundFileReasonOf(int code);
