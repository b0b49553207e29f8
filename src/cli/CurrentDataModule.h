#pragma once

#include "workspace/TD.h"

namespace orvo::cli {

// Makes a data module the program's own (D) for the length of a command.
class CurrentDataModule {
public:
    explicit CurrentDataModule(TD &data) : m_previous(D) { D = &data; }
    ~CurrentDataModule() { D = m_previous; }
    CurrentDataModule(const CurrentDataModule &) = delete;
    CurrentDataModule &operator=(const CurrentDataModule &) = delete;

private:
    TD *m_previous;
};

} // namespace orvo::cli
