/*
 * Stores the ratio with its reciprocal, so apply() multiplies instead of dividing.
 */
#include "QzCompander.h"

#include "QzException.h"

void QzCompander::setRatio(float r)
{
    if (r == 0.0f)
        throw QzException("Compander ratio can not be zero!");
    ratio = r;
    inverseRatio = 1.0f / r;
}
