#pragma once

#include <QString>

namespace orvo {

// One package installation or alteration run at a time per site: a lock on
// the file ".orvo-update.lock" in the program's folder (the folder whose
// Upd_Base the installations and runs share), held by the running process
// for the life of the object and released by the system when the process
// ends, however it ends. Nested locks of the same process (an installation
// starting its alteration run) share the first one.
//
// A second process is refused at once: the constructor throws Error with a
// Portuguese message naming the process that holds the lock. A folder where
// no lock file can be made (not writable) gives no lock and no refusal.
class SiteLock {
public:
    explicit SiteLock(const QString &programFolder);
    ~SiteLock();
    SiteLock(const SiteLock &) = delete;
    SiteLock &operator=(const SiteLock &) = delete;

    // The lock file of a program folder.
    static QString fileOf(const QString &programFolder);

private:
    bool m_counted = false;
};

} // namespace orvo
