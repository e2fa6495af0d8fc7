// The magnitudes below which the band chains' feedback values become exactly
// 0, so that a decaying chain never reaches denormal numbers.
#pragma once

// Filter section outputs (double).
constexpr double cSectionFlushLevel = 1e-12;
// Envelopes (float): the smallest float above 1e-12, so that for every float
// e, e < cEnvelopeFlushLevel exactly when e < 1e-12, without converting e.
constexpr float cEnvelopeFlushLevel = 0x1.19799ap-40f;
