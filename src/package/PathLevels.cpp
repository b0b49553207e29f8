#include "package/PathLevels.h"

#include "platform/PathNames.h"

namespace orvo {

namespace {

// Company folders are told apart by at most this many first characters.
constexpr qsizetype kPrefixLength = 20;

} // namespace

QString LastPathElement(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path.at(i)))
            return path.mid(i + 1, kPrefixLength);
    return QString();
}

QString StripPathLevels(const QString &path, quint16 count)
{
    QString result = path;
    quint16 levels = 0;
    for (qsizetype i = result.size() - 1; i >= 0 && levels < count; --i) {
        if (isPathSeparator(result.at(i))) {
            result.truncate(i);
            ++levels;
        }
    }
    return result;
}

} // namespace orvo
