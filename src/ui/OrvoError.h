#pragma once

#include <QString>
#include <stdexcept>

namespace orvo {

// Base of every error the program raises with a message for the person.
// The message is kept as Unicode text; what() gives it as UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The message of any exception, for the default handler and the console.
inline QString messageOf(const std::exception &e)
{
    if (auto *err = dynamic_cast<const Error *>(&e))
        return err->message();
    return QString::fromUtf8(e.what());
}

} // namespace orvo
