#pragma once

#include <QString>

namespace orvo::db {

// Creates a new, empty alteration catalogue: the tables Tabelas, Alteracoes
// (Indice numbered automatically), Acoes (one row per action code),
// TipoDados (the usual column types, code 2 the sized text type) and
// Projeto. Refuses a file that exists; missing folders are made; a failure
// leaves no file behind.
// Throws EngineError.
void createCatalogueDatabase(const QString &fileName);

// Gives a target database its update log, the table OrvoDataBaseUpdate with
// its date-time column LastUpdate; the file is created when it does not
// exist. False when the table was there already. Throws EngineError.
bool createTargetDatabase(const QString &fileName);

} // namespace orvo::db
