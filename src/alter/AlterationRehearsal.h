#pragma once

#include "alter/RunReport.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace orvo {

class TD;

// What a rehearsal runs: the catalogue, the target alias and its database,
// and the company list whose databases it runs over.
struct RehearsalTarget {
    QString script;   // the ".dbu" or ".upd" script (its [Information] names the alias)
    QString alias;    // the target alias the script names
    QString catalogo; // the catalogue file
    QString banco;    // the alias's database file (the run's target without a company list)
    QString empresas; // the company list (emp.inf); empty: the alias's database alone
    std::optional<QDate> from;
    bool onlyPending = false;

    // From a script as the workspace would open it: its AliasName, its
    // catalogue DataBaseUpdate in Upd_Base/Scripts of the program's folder,
    // the file the alias names. Throws Error when the script names no
    // alias or its catalogue does not exist.
    static RehearsalTarget fromScript(const QString &script, const QString &programFolder);
};

// The rehearsal of an alteration run: the whole run, on copies. The
// catalogue and every company's database are copied (SQLite's online
// backup, so a database in use is copied consistently) into a temporary
// folder, with a company list and an engine configuration of their own
// naming the copies; the run goes over the copies with the data module
// given, and reports per company and alteration the statements issued, the
// outcomes and the errors, then the schema differences. The temporary
// folder is removed at the end.
//
// Nothing at the site changes: no company database, no catalogue outcome
// column, no update log, no alias, no site lock, no snapshot. The data module
// is given back as it was: its company list, and its workspace opened again
// when one was open.
class AlterationRehearsal {
public:
    explicit AlterationRehearsal(TD &data);

    // The pass over a company begins (empty name without a company list);
    // the database named is the company's own, not its copy.
    std::function<void(const QString &empresa, const QString &banco)> OnEmpresa;
    std::function<void(const AlteracaoResultado &)> OnAlteracao;

    RunReport rehearse(const RehearsalTarget &target);

private:
    TD &m_d;
};

} // namespace orvo
