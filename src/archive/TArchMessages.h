#pragma once

#include "archive/TExtrMessages.h"

namespace orvo {

// Adds the texts of creation and adding.
class TArchMessages : public TExtrMessages {
protected:
    void AddKeys(QStringList &keys) const override;
};

} // namespace orvo
