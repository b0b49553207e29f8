#pragma once

#include "archive/TArchiver.h"

namespace orvo {

// Closes an archive component when the scope ends, also when an operation
// ends early, so that the next use does not find it still open on the old
// file. Errors of the close itself are dropped: the error that ended the
// operation is the one to report.
class ClosesArchive {
public:
    explicit ClosesArchive(TArchiver &archive) : m_archive(archive) {}
    ~ClosesArchive()
    {
        try {
            m_archive.Close();
        } catch (...) {
        }
    }
    ClosesArchive(const ClosesArchive &) = delete;
    ClosesArchive &operator=(const ClosesArchive &) = delete;

private:
    TArchiver &m_archive;
};

} // namespace orvo
