#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orvo {

// An INI file with the semantics of Windows profile files, used for every
// INI file of the system (update scripts, ".dbu" scripts, company lists,
// application ".cfg" files, report lists, the program's settings).
//
// - Section and key names are compared without letter case; the first of
//   duplicate sections or keys wins. Sections keep their file order.
// - Blanks around names and values are ignored; a value wholly enclosed in
//   matching quotes loses them. Lines starting with ";" are comments.
// - A missing file, section or key reads as the default.
// - Writing replaces a value in place or appends the key at the end of its
//   section, and the section at the end of the file; nothing else in the file
//   changes. Every write reaches the disk at once (through a temporary file
//   renamed over the original).
// - Files are read as UTF-8 when valid, as Windows-1252 otherwise, and written
//   back in the encoding and line endings they had; new files are UTF-8.
// - Reads notice when another writer changed the file and read it again.
class IniFile {
public:
    explicit IniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    bool fileExists() const;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue = false) const;

    // Throw orvo::Error when the file cannot be written.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Section names in file order (first spelling of duplicates).
    QStringList ReadSections() const;
    // Key names of a section in file order.
    QStringList ReadSection(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    // Reads the file again.
    void reload();

private:
    struct Located {
        qsizetype header = -1; // line of "[section]"
        qsizetype end = -1;    // one past the section's last line
    };

    void refresh() const;
    void load() const;
    void save();
    Located findSection(const QString &section) const;
    qsizetype findKey(const Located &sec, const QString &key) const;
    static bool sectionNameOf(const QString &line, QString *name);
    static bool keyOf(const QString &line, QString *key, QString *value);

    QString m_fileName;
    mutable QStringList m_lines;
    mutable QString m_eol;
    mutable int m_encoding = 0;
    mutable bool m_endsWithEol = true;
    mutable QDateTime m_stamp;
    mutable qint64 m_size = -1;
    mutable bool m_loaded = false;
};

} // namespace orvo
