#pragma once

#include <exception>

namespace orvo {

// The silent abort: unwinds the current operation after the person has already
// been told what went wrong. Event guards swallow it without a second message.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw EAbort();
}

} // namespace orvo
