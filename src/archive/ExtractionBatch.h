#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <unordered_set>
#include <vector>

namespace orvo {

// Extracted files on their way to their places. Each file is written under a
// temporary name beside its destination; a batch of them is then made durable
// together (one sync of each file system holding them instead of one sync per
// file), renamed into place in order, and the folders that changed are made
// durable too. Only then is a file reported placed: a program run right after
// an installation finds every placed file on disk, a crash before the renames
// leaves the old files, and a file that fails never replaces anything.
class ExtractionBatch {
public:
    enum Status { Placed, SyncFailed, RenameFailed };

    struct Item {
        QByteArray temporary;   // path of the data written
        QByteArray destination; // path it takes
        QByteArray folder;      // folder of the destination
        // Run before the rename (the destination's folders made real); false
        // when the place can not be made.
        std::function<bool()> prepare;
        std::size_t tag = 0; // the owner's
    };

    ExtractionBatch() = default;
    ~ExtractionBatch();
    ExtractionBatch(const ExtractionBatch &) = delete;
    ExtractionBatch &operator=(const ExtractionBatch &) = delete;

    // A new file beside its destination (O_EXCL, never through a link) with
    // `mode` (the process's umask applies); -1 with errno on failure. The
    // path goes to `temporary`.
    static int CreateTemporary(const QByteArray &folder, mode_t mode, QByteArray &temporary);
    // Starts writing a finished file's data to disk without waiting, so that
    // the batch's sync finds most of it written.
    static void StartWriteBack(int fd);
    // Removes, anywhere under `folder` (links not followed), the temporary
    // files that extractions of processes no longer running left behind
    // (killed before their batch was committed or discarded); returns how
    // many. Files of a running process and other names are left alone.
    static int RemoveLeftovers(const QString &folder);

    // Without syncing the files are still placed in batches, but nothing
    // waits for the disk (for throwaway extractions, such as fuzzing).
    void SetSync(bool value) { m_sync = value; }

    void Add(Item item);
    bool IsEmpty() const { return m_items.empty(); }
    std::size_t Count() const { return m_items.size(); }
    // A destination that a file of the batch will take.
    bool Holds(const QByteArray &destination) const { return m_destinations.contains(destination); }

    // Syncs, renames in order and syncs again; `report` is called for every
    // file in order, after its place is durable or with what failed. When
    // `report` raises, the files not yet reported stay in the batch.
    void Commit(const std::function<void(const Item &, Status)> &report);
    // Removes the temporary files not committed.
    void Discard();

private:
    static bool SyncFileSystems(const std::vector<QByteArray> &folders);

    bool m_sync = true;
    std::vector<Item> m_items;
    QSet<QByteArray> m_destinations;
};

} // namespace orvo
