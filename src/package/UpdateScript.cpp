/*
 * Reads and writes update scripts kept as INI files. The first section is the header, read from
 * Information. Each later section is one item, named by its file path, with the keys Replicar,
 * TmpDataBase and DllDir. The editor's grid rows pass through countScriptItems,
 * checkRoomForScriptItem and checkNewScriptItem before a file is added. saveScriptItems skips
 * empty rows and refuses line breaks and paths that differ only in case.
 */
#include "package/UpdateScript.h"

#include "platform/IniFile.h"
#include "ui/CommonDialogs.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace orvo {

namespace {

const QString kInformation = QStringLiteral("Information");
const QString kReplicar = QStringLiteral("Replicar");
const QString kTmpDataBase = QStringLiteral("TmpDataBase");
const QString kDllDir = QStringLiteral("DllDir");
const QString kCarriageReturn = QStringLiteral("\r");
const QString kCannotAdd = QStringLiteral("Não é possível adicionar o arquivo");
const QString kCannotSave = QStringLiteral("Não é possível salvar o script");

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

bool ScriptItem::markedForReplication() const
{
    // Compared ignoring case: "s" and "S" mark an item, and "Sim" does not.
    return Replicar.toUpper() == QLatin1String("S");
}

UpdateScript UpdateScript::load(const QString &fileName)
{
    UpdateScript script;
    script.FileName = fileName;
    const IniFile ini(fileName);
    script.CompatedFileName = ini.ReadString(kInformation, QStringLiteral("CompatedFileName"));
    script.AliasName = ini.ReadString(kInformation, QStringLiteral("AliasName"));
    script.DataBaseUpdate = ini.ReadString(kInformation, QStringLiteral("DataBaseUpdate"));
    script.Aplicativo = ini.ReadString(kInformation, QStringLiteral("Aplicativo"));

    // Whatever section stands first is the header, never an item.
    const QStringList sections = ini.ReadSections();
    // For example, 4 sections give 3 items; a file with no sections gives 0 rather than -1.
    const qsizetype items = std::max<qsizetype>(sections.size() - 1, 0);
    if (items > MaxItems)
        FailWith({QStringLiteral("O script \"%1\" tem %2 arquivos").arg(fileName).arg(items), kCarriageReturn,
                  QStringLiteral("A lista de arquivos comporta no máximo %1").arg(MaxItems)});
    for (qsizetype i = 1; i < sections.size(); ++i) {
        const QString &section = sections.at(i);
        script.Items.push_back({section, ini.ReadString(section, kReplicar), ini.ReadString(section, kTmpDataBase),
                                ini.ReadString(section, kDllDir)});
    }
    return script;
}

void saveScriptItems(const QString &fileName, const ScriptItems &rows)
{
    // A new file would have no header, and its first item would be taken
    // for one.
    if (!QFileInfo(fileName).isFile())
        FailWith({QStringLiteral("Arquivo não encontrado ->"), fileName});
    // The grid's empty typing row and any other empty rows are left out.
    ScriptItems items;
    for (const ScriptItem &row : rows)
        if (!row.isEmpty())
            items.push_back(row);

    for (std::size_t i = 0; i < items.size(); ++i) {
        const ScriptItem &item = items[i];
        // A line break in a path or a flag would break the INI line it is written on.
        if (hasLineBreak(item.Arquivo) || hasLineBreak(item.Replicar) || hasLineBreak(item.TmpDataBase)
            || hasLineBreak(item.DllDir))
            FailWith({QStringLiteral("O arquivo \"%1\" tem uma quebra de linha").arg(item.Arquivo), kCarriageReturn,
                      kCannotSave});
        for (std::size_t j = 0; j < i; ++j) {
            const QString &other = items[j].Arquivo;
            // Paths that match exactly are not refused here; only those that differ in case alone
            // are.
            if (other != item.Arquivo && other.compare(item.Arquivo, Qt::CaseInsensitive) == 0)
                FailWith({QStringLiteral("Os arquivos \"%1\" e \"%2\" diferem só em maiúsculas e minúsculas")
                              .arg(other, item.Arquivo),
                          kCarriageReturn, kCannotSave});
        }
    }

    IniFile ini(fileName);
    for (const ScriptItem &item : items) {
        ini.WriteString(item.Arquivo, kReplicar, item.Replicar);
        ini.WriteString(item.Arquivo, kTmpDataBase, item.TmpDataBase);
        ini.WriteString(item.Arquivo, kDllDir, item.DllDir);
    }
}

int countScriptItems(const ScriptItems &rows)
{
    // Empty rows, the typing row among them, are not counted.
    return int(std::count_if(rows.begin(), rows.end(), [](const ScriptItem &row) { return !row.isEmpty(); }));
}

void checkRoomForScriptItem(const ScriptItems &rows)
{
    // Refuses once the list holds MaxItems, so adding one more would go over.
    if (countScriptItems(rows) >= UpdateScript::MaxItems)
        FailWith({QStringLiteral("A lista já tem %1 arquivos, o máximo permitido").arg(UpdateScript::MaxItems),
                  kCarriageReturn, kCannotAdd});
}

void checkNewScriptItem(const ScriptItems &rows, const QString &path)
{
    for (const ScriptItem &row : rows)
        if (row.Arquivo == path)
            FailWith(
                {QStringLiteral("Arquivo \"") + path + QStringLiteral("\" ja existente"), kCarriageReturn, kCannotAdd});
    checkRoomForScriptItem(rows);
}

} // namespace orvo
