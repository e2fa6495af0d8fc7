#include "QzDecibels.h"

// Defined in its own unit so every component that converts decibels links the
// same rounded factor.
const float cDecibelFactor = static_cast<float>(std::log(10.0) * 0.05f);
