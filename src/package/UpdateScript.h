#pragma once

#include <QString>

#include <vector>

namespace orvo {

// One item of an update script: a file or folder of the package. The section
// name is the item's full path on the building machine; the three keys are
// the item's flags.
struct ScriptItem {
    QString Arquivo;     // full path (section name)
    QString Replicar;    // "S": also copied into every company folder
    QString TmpDataBase; // free text kept with the item
    QString DllDir;      // "S": also placed in the company's library folder

    // The builder's reading of "Replicar": "S" in either case.
    bool markedForReplication() const;
    // A row without a path is no item (the grid's row for typing).
    bool isEmpty() const { return Arquivo.isEmpty(); }
};

using ScriptItems = std::vector<ScriptItem>;

// An update script (".upd"): an INI file whose first section is the header
// [Information] and whose other sections are the items, in list order.
class UpdateScript {
public:
    // The script editor's list holds at most this many items.
    static constexpr int MaxItems = 255;

    // Reads a script. A missing file or missing keys read as empty. A script
    // of more than MaxItems items is refused with a message and the silent
    // abort.
    static UpdateScript load(const QString &fileName);

    QString FileName;
    // [Information]
    QString CompatedFileName; // base name of the package file
    QString AliasName;
    QString DataBaseUpdate;
    QString Aplicativo;
    // The sections after the first, in file order.
    ScriptItems Items;
};

// Writes the three keys of every item into the script (creating a section at
// the end for a new item, replacing the values of an existing one); rows
// without a path are skipped and nothing is deleted. A script that does not
// exist (it would have no header) and rows that cannot be
// written faithfully (a line break in a path or value, two paths that differ
// only in letter case, which the INI file would take for one section) are
// refused with a message before anything is written.
void saveScriptItems(const QString &fileName, const ScriptItems &rows);

// Checks that a path may join the list: refuses, with a message and the
// silent abort, a path already in it (compared exactly, letter case
// included) and a list that is full.
void checkNewScriptItem(const ScriptItems &rows, const QString &path);
// Refuses, with a message and the silent abort, one more item when the rows
// hold MaxItems items already.
void checkRoomForScriptItem(const ScriptItems &rows);

// Items in the rows (rows with a path).
int countScriptItems(const ScriptItems &rows);

} // namespace orvo
