#include "dialect/ServerConnection.h"

#include "dialect/EngineError.h"
#include "dialect/PostgresDialect.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace orvo::db {

namespace {

// Writes key='value' in libpq's conninfo form, with backslashes and single quotes escaped by a
// backslash: a value d'x becomes key='d\'x'.
QString quotedOption(const QString &key, const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return key + QStringLiteral("='") + v + QLatin1Char('\'');
}

const QString kSemPassword =
    QStringLiteral("O endereço do banco de dados não pode conter a senha (%1): use o arquivo ~/.pgpass, a variável "
                   "PGPASSWORD ou um arquivo de serviço do PostgreSQL.");

} // namespace

bool isServerUri(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString serverConnectOptions(const QString &uri)
{
    if (!isServerUri(uri))
        throw EngineError(QStringLiteral("\"%1\" não é um endereço de banco de dados PostgreSQL.").arg(uri));
    // StrictMode makes QUrl report malformed input as invalid rather than correct it quietly.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        throw EngineError(QStringLiteral("O endereço de banco de dados \"%1\" é inválido: %2")
                              .arg(serverDisplayName(uri), url.errorString()));
    if (!url.password().isEmpty())
        throw EngineError(kSemPassword.arg(serverDisplayName(uri)));
    QStringList options;
    if (!url.host().isEmpty())
        options << quotedOption(QStringLiteral("host"), url.host(QUrl::FullyDecoded));
    // port() is -1 when the URI names none, so only an explicit port is passed on.
    if (url.port() > 0)
        options << quotedOption(QStringLiteral("port"), QString::number(url.port()));
    if (!url.userName().isEmpty())
        options << quotedOption(QStringLiteral("user"), url.userName(QUrl::FullyDecoded));
    // The leading slash of the path is dropped, so /empresa gives dbname='empresa' and an empty
    // path gives no dbname.
    const QString database = url.path(QUrl::FullyDecoded).mid(1);
    if (!database.isEmpty())
        options << quotedOption(QStringLiteral("dbname"), database);
    bool service = false;
    // Each query item becomes a libpq option of the same name, so ?sslmode=require gives
    // sslmode='require'. A password item is refused whatever its capitals.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            throw EngineError(kSemPassword.arg(serverDisplayName(uri)));
        service = service || key == QLatin1String("service");
        options << quotedOption(key, value);
    }
    // A service file can name the database, so a URI is refused only when it has neither a path
    // nor service=.
    if (database.isEmpty() && !service)
        throw EngineError(
            QStringLiteral("O endereço \"%1\" não indica o banco de dados (postgresql://servidor/banco).").arg(uri));
    // The check runs over the finished options, so a semicolon in the host, user, database or any
    // query value refuses the whole URI.
    for (const QString &o : options)
        if (o.contains(QLatin1Char(';')))
            throw EngineError(QStringLiteral("O endereço de banco de dados \"%1\" contém \";\", que não é aceito.")
                                  .arg(serverDisplayName(uri)));
    return options.join(QLatin1Char(' '));
}

QString serverDisplayName(const QString &uri)
{
    QUrl url(uri.trimmed());
    if (!url.isValid())
        return uri;
    url.setPassword(QString());
    QUrlQuery query(url);
    // Only query items named exactly password are removed; service, sslmode and the rest stay in
    // what is shown.
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

QSqlDatabase openServerConnection(const QString &connectionName, const QString &uri)
{
    const QString options = serverConnectOptions(uri);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw EngineError(QStringLiteral("O driver PostgreSQL do Qt não está instalado (pacote libqt6sql6-psql)."));
    // The handle lives only inside this block, so no copy of it is still alive when removeDatabase
    // runs below, as Qt requires.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setConnectOptions(options);
        if (!db.open()) {
            // The server's own text is preferred, and Qt's general message stands only when the
            // server gave none.
            error = db.lastError().databaseText().trimmed();
            if (error.isEmpty())
                error = db.lastError().text();
        } else {
            try {
                preparePostgresConnection(db);
            } catch (const EngineError &e) {
                error = e.message();
                db.close();
            }
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(connectionName);
        throw EngineError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                              .arg(serverDisplayName(uri), error));
    }
    // false: the connection is already open here, so Qt only returns a handle to it.
    return QSqlDatabase::database(connectionName, false);
}

} // namespace orvo::db
