#pragma once

#include "archive/TMessages.h"

namespace orvo {

// Adds the texts of reading and extraction.
class TExtrMessages : public TMessages {
protected:
    void AddKeys(QStringList &keys) const override;
};

} // namespace orvo
