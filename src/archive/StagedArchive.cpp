/*
 * Stages an archive under an unused hidden name beside its target, so the caller can write it
 * there in full. Commit fsyncs the staged file and renames it onto the target, either replacing a
 * file or only taking a free name. The destructor deletes the staged file unless that rename
 * succeeded.
 */
#include "archive/StagedArchive.h"

#include "platform/PathNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace orvo {

namespace {

bool syncPath(const QByteArray &path, int flags)
{
    // Returns false when either open or fsync fails, leaving errno from that call; the descriptor
    // is closed in both outcomes.
    const int fd = open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

StagedArchive::StagedArchive(const QString &target) : m_target(target)
{
    const QString folder = ExtractFileDir(QFileInfo(target).absoluteFilePath());
    const QString name = ExtractFileName(target);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Six characters from 36 give about 2.2 billion names. A name held by any file, or by a
    // dangling symbolic link that exists() misses, is drawn again.
    do {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
        m_temporary = joinPath(folder, QStringLiteral(".%1.orvo-part-%2").arg(name, suffix));
    } while (QFileInfo::exists(m_temporary) || QFileInfo(m_temporary).isSymLink());
}

StagedArchive::~StagedArchive()
{
    if (!m_committed)
        QFile::remove(m_temporary);
}

bool StagedArchive::Commit(bool replace)
{
    const QByteArray temporary = QFile::encodeName(m_temporary);
    const QByteArray target = QFile::encodeName(m_target);
    // The data reaches the disk before the rename, so the target name never points at unwritten
    // bytes.
    if (!syncPath(temporary, O_RDONLY))
        return false;
    const int result = replace
        ? rename(temporary.constData(), target.constData())
        : renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0)
        return false;
    m_committed = true;
    // The new name in its folder.
    syncPath(QFile::encodeName(ExtractFileDir(QFileInfo(m_target).absoluteFilePath())), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace orvo
