#pragma once

#include <QString>

namespace orvo {

// A new archive written under a temporary name beside its target, which takes
// the target's place only when it is complete and on disk: a refused, failed
// or killed build leaves the previous file as it was (and at worst a hidden
// ".<name>.orvo-part-XXXXXX" beside it).
class StagedArchive {
public:
    explicit StagedArchive(const QString &target);
    ~StagedArchive(); // removes the temporary file unless committed
    StagedArchive(const StagedArchive &) = delete;
    StagedArchive &operator=(const StagedArchive &) = delete;

    QString Target() const { return m_target; }
    // A name that no file has yet, for the archive component to create.
    QString TemporaryPath() const { return m_temporary; }

    // Syncs the temporary file and renames it to the target, replacing an
    // existing file when `replace`, else only when no file has that name;
    // then syncs the folder. False (errno set) when it could not.
    bool Commit(bool replace);

private:
    QString m_target;
    QString m_temporary;
    bool m_committed = false;
};

} // namespace orvo
