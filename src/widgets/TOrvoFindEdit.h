#pragma once

#include "widgets/TOrvoEdit.h"

#include <QPointer>
#include <QString>

namespace orvo {

namespace db {
class TDataSet;
}

// A search box over a dataset: every change of its text moves a table to the
// row with that key (LocateRecord; a name also by its beginning, as an
// incremental search finds it), or reopens a query on the matching rows
// (OrvoSql); the arrow keys step through the rows; on leaving, the text is
// brought into line with the row found (EqualTextToDataSet) or, with Insert
// on, a new row can be added with the typed value. A text that begins with a
// digit is searched in NumberIndexName, any other in StringIndexName. While
// the dataset's current row is being typed (inserted or edited) the box
// neither searches nor changes its text: the row stays the one typed.
class TOrvoFindEdit : public TOrvoEdit {
    Q_OBJECT
public:
    explicit TOrvoFindEdit(QWidget *parent = nullptr);
    ~TOrvoFindEdit() override;

    const QString &NumberIndexName() const { return m_numberIndexName; }
    void SetNumberIndexName(const QString &name) { m_numberIndexName = name; }
    const QString &StringIndexName() const { return m_stringIndexName; }
    void SetStringIndexName(const QString &name) { m_stringIndexName = name; }
    // The table or query searched; assigning opens it when it is closed
    // (errors of the open go to the caller). Becomes none when the dataset is
    // destroyed.
    db::TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(db::TDataSet *dataSet);
    // On leaving, offer to insert a row with a text that no row has.
    bool Insert() const { return m_insert; }
    void SetInsert(bool insert) { m_insert = insert; }
    // Table named in the search queries.
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }
    // On leaving, the text becomes the found row's value.
    bool EqualTextToDataSet() const { return m_equalTextToDataSet; }
    void SetEqualTextToDataSet(bool equal) { m_equalTextToDataSet = equal; }
    // Always search StringIndexName, also for texts of digits.
    bool SoProcurarString() const { return m_soProcurarString; }
    void SetSoProcurarString(bool only) { m_soProcurarString = only; }
    // Text searches in queries look for rows containing the text (Like
    // '*text*') instead of rows equal to it.
    bool BuscaAproximada() const { return m_buscaAproximada; }
    void SetBuscaAproximada(bool approximate) { m_buscaAproximada = approximate; }

    // Whether a text begins with one of the digits 0 to 9.
    static bool beginsWithDigit(const QString &text);
    // The condition of the containing search: Like '*text*', the text's
    // apostrophes doubled so that it stays one literal.
    static QString containsCondition(const QString &text);

    // The search for the current text (run on every change of the text).
    void Change();

protected:
    void DoExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setTextQuietly(const QString &value);

    QString m_numberIndexName;
    QString m_stringIndexName;
    QPointer<db::TDataSet> m_dataSet;
    bool m_insert = false;
    QString m_tableName;
    bool m_equalTextToDataSet = true;
    bool m_soProcurarString = false;
    bool m_buscaAproximada = true;
    bool m_settingText = false;
};

} // namespace orvo
