#pragma once

#include <QString>

namespace orvo {

// Path levels of the company-folder replication. Both "\" and "/" separate
// levels, so names from Windows scripts and Linux paths work alike.

// The text after the path's last separator, cut to 20 characters; empty when
// the path ends with a separator or has none.
QString LastPathElement(const QString &path);

// The path with its last `count` levels removed: from the end, the text is
// cut at each separator (separator included) until `count` separators were
// cut or the first character is reached. A trailing separator counts as one
// level.
QString StripPathLevels(const QString &path, quint16 count);

} // namespace orvo
