#pragma once

#include <QByteArray>
#include <QString>

namespace orvo {

// An environment variable set for as long as the object lives, then given
// back its earlier value (or unset again). Rehearsals use it to point the
// program's folders at a temporary folder for the time they run.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironmentVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace orvo
