/*
 * Owns the message text that what() points into without copying.
 */
#include "QzException.h"

#include <utility>

QzException::QzException(std::string message) : message(std::move(message)) {}

const char* QzException::what() const noexcept
{
    return message.c_str();
}
