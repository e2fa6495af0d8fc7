// The engine's error type. Thrown by value by the ring buffers and the
// velocity compander on misuse; nothing in the system catches it.
#pragma once

#include <exception>
#include <string>

class QzException : public std::exception
{
public:
    explicit QzException(std::string message);

    // The message's characters; an empty text if the message is empty.
    const char* what() const noexcept override;

    std::string message;
};
