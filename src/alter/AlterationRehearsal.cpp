#include "alter/AlterationRehearsal.h"

#include "db/EngineConfig.h"
#include "dialect/ServerConnection.h"
#include "dialect/SqliteBackup.h"
#include "platform/IniFile.h"
#include "platform/PathNames.h"
#include "platform/ScopedEnvironmentVariable.h"
#include "ui/OrvoError.h"
#include "workspace/TD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <exception>

namespace orvo {

namespace {

const QString kInformation = QStringLiteral("Information");

// A company's database file as emp.inf names it (written on Windows: "\"
// between folders), as the run reads it.
QString databaseFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isFile())
        return path;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(slashed).isFile() ? slashed : path;
}

} // namespace

RehearsalTarget RehearsalTarget::fromScript(const QString &script, const QString &programFolder)
{
    if (!QFileInfo(script).isFile())
        throw Error(QStringLiteral("O script %1 não existe.").arg(script));
    const IniFile ini(script);
    RehearsalTarget t;
    t.script = script;
    t.alias = ini.ReadString(kInformation, QStringLiteral("AliasName"));
    if (t.alias.isEmpty())
        throw Error(
            QStringLiteral("O script %1 não indica o banco de dados a alterar ([Information] AliasName).").arg(script));
    const QString relative =
        ini.ReadString(kInformation, QStringLiteral("DataBaseUpdate")).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString catalogo = programFolder + QStringLiteral("/Upd_Base/Scripts/") + relative;
    if (!relative.isEmpty() && !QFileInfo::exists(catalogo))
        catalogo = findFileIgnoringCase(ExtractFileDir(catalogo), ExtractFileName(catalogo));
    if (relative.isEmpty() || !QFileInfo(catalogo).isFile())
        throw Error(QStringLiteral("O catálogo de alterações %1 não existe.")
                        .arg(programFolder + QStringLiteral("/Upd_Base/Scripts/") + relative));
    t.catalogo = catalogo;
    t.banco = db::engineConfig::param(t.alias, db::engineConfig::DatabaseNameParam);
    return t;
}

AlterationRehearsal::AlterationRehearsal(TD &data) : m_d(data)
{
}

RunReport AlterationRehearsal::rehearse(const RehearsalTarget &target)
{
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/orvo-ensaio-XXXXXX"));
    if (!sandbox.isValid())
        throw Error(QStringLiteral("Não foi possível criar a pasta temporária do ensaio em %1: %2")
                        .arg(QDir::tempPath(), sandbox.errorString()));
    const QString root = sandbox.path();
    const QString programFolder = root + QStringLiteral("/ap");
    const QString scripts = programFolder + QStringLiteral("/Upd_Base/Scripts");
    QDir().mkpath(scripts);

    // The catalogue, and a script naming it and the alias.
    const QString catalogo = scripts + QLatin1Char('/') + QFileInfo(target.catalogo).fileName();
    db::copySqliteDatabase(target.catalogo, catalogo);
    const QString script = root + QStringLiteral("/ensaio.dbu");
    {
        IniFile ini(script);
        ini.WriteString(kInformation, QStringLiteral("AliasName"), target.alias);
        ini.WriteString(kInformation, QStringLiteral("DataBaseUpdate"), QFileInfo(catalogo).fileName());
    }

    // Each database a copy of its own; the copies' names lead back to the
    // originals in what is reported.
    QHash<QString, QString> originals;
    int count = 0;
    auto copy = [&](const QString &named) {
        // A database on a server is no file to copy, and the run must never
        // reach it from a rehearsal: the company is pointed at a database
        // that is not there, so the run passes it over and says so.
        if (db::isServerUri(named)) {
            const QString absent = root + QStringLiteral("/bancos/") + QString::number(++count)
                + QStringLiteral("/servidor-nao-ensaiado.db");
            originals.insert(absent,
                             db::serverDisplayName(named)
                                 + QStringLiteral(" (banco num servidor PostgreSQL: não ensaiado)"));
            return absent;
        }
        const QString original = databaseFile(named);
        if (original.isEmpty() || !QFileInfo(original).isFile())
            return named; // the run passes it over, as it would at the site
        const QString folder = root + QStringLiteral("/bancos/") + QString::number(++count);
        QDir().mkpath(folder);
        const QString copia = folder + QLatin1Char('/') + QFileInfo(original).fileName();
        db::copySqliteDatabase(original, copia);
        originals.insert(copia, QFileInfo(original).absoluteFilePath());
        return copia;
    };

    // An engine configuration of its own: the site's aliases, re-pointed by
    // the run at the copies only.
    const QString engine = root + QStringLiteral("/engine.ini");
    if (QFileInfo(db::engineConfig::fileName()).isFile())
        QFile::copy(db::engineConfig::fileName(), engine);
    std::unique_ptr<IniFile> empresas;
    if (!target.empresas.isEmpty()) {
        const IniFile lista(target.empresas);
        empresas = std::make_unique<IniFile>(root + QStringLiteral("/emp.inf"));
        for (const QString &secao : lista.ReadSections())
            empresas->WriteString(secao, QStringLiteral("DataBaseDir"),
                                  copy(lista.ReadString(secao, QStringLiteral("DataBaseDir"))));
        // A list without companies stays one, as the run refuses it.
        if (lista.ReadSections().isEmpty())
            QFile(empresas->FileName()).open(QIODevice::WriteOnly);
    }
    const QString banco = copy(target.banco);

    RunReport report;
    report.ensaio = true;
    report.origem = target.script;
    report.catalogo = target.catalogo;

    const QString workspace = m_d.WorkspaceScript;
    std::unique_ptr<IniFile> companyList = std::move(m_d.CompanyList);
    m_d.CloseWorkspace();
    std::exception_ptr failure;
    {
        ScopedEnvironmentVariable apDir("ORVO_APDIR", programFolder);
        ScopedEnvironmentVariable engineConfig("ORVO_ENGINE_CONFIG", engine);
        m_d.Dir.SetApDir(QString());
        auto giveBack = [&] {
            m_d.CloseWorkspace();
            // The copies' connections go with the session.
            m_d.Session1.SetActive(false);
            m_d.CompanyList = std::move(companyList);
        };
        try {
            // A site without an engine configuration yet gets the one the
            // engine would make, driver registration included.
            db::engineConfig::ensureExists();
            IniFile(engine).WriteString(target.alias, QStringLiteral("TYPE"), db::engineConfig::AccessDriver);
            IniFile(engine).WriteString(target.alias, db::engineConfig::DatabaseNameParam, banco);
            m_d.CompanyList = std::move(empresas);
            m_d.OpenWorkspace(script);
            AlterationRun run(m_d);
            run.MostrarConclusao = false;
            run.DataInicialFixa = target.from;
            run.setOnlyPending(target.onlyPending);
            if (target.onlyPending)
                run.ApontarListas();
            else
                run.prepare();
            run.refresh();
            run.OnEmpresa = [&](const QString &empresa) {
                if (OnEmpresa)
                    OnEmpresa(empresa, originals.value(m_d.BaseAlteracoes.FileName(), m_d.BaseAlteracoes.FileName()));
            };
            run.OnAlteracao = OnAlteracao;
            report.quando = QDateTime::currentDateTime();
            run.run();
            report.resumo = run.Resumo();
            report.passagens = run.Passagens();
            for (PassagemDaEmpresa &p : report.passagens)
                p.banco = originals.value(p.banco, p.banco);
        } catch (...) {
            failure = std::current_exception();
        }
        giveBack();
    }
    // The site's folders and workspace again, also after a failure.
    m_d.Dir.SetApDir(QString());
    if (!workspace.isEmpty())
        m_d.OpenWorkspace(workspace);
    if (failure)
        std::rethrow_exception(failure);
    report.exitCode = report.resumo.incompleto() ? 3 : 0;
    return report;
}

} // namespace orvo
