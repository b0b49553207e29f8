#pragma once

#include "ui/OrvoError.h"

namespace orvo::db {

// A refusal of the database engine: a statement rejected, a file that cannot
// be opened, an alias that does not exist. Carries the engine's message.
class EngineError : public Error {
public:
    using Error::Error;
};

} // namespace orvo::db
