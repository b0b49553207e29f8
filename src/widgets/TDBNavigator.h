#pragma once

#include "db/DataSet.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>

class QToolButton;

namespace orvo {

// The buttons of a record navigator, in the order they are shown.
enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int kNavigateButtonCount = 10;
using TButtonSet = unsigned; // bit n: button n
// A set of buttons: navButtons({nbInsert, nbDelete, nbPost, nbCancel}).
TButtonSet navButtons(std::initializer_list<TNavigateBtn> buttons);

// The question asked before a record is deleted, "Apaga registro?", with OK
// and "Cancelar"; true on OK.
bool ConfirmDeleteRecord();

// Record navigator: a row of buttons that move through, insert, delete, edit,
// post, cancel and refresh the rows of a data source's dataset. Each button is
// enabled only when its action makes sense in the dataset's state. Deleting
// asks "Apaga registro?" first while ConfirmDelete is on. Errors of the
// dataset are shown; a silent abort shows nothing more.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    db::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(db::TDataSource *source);
    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet buttons);
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    // Hints show the button's text when the mouse rests on it.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);
    // The hint texts, one per button ("Inserir registro", "Apagar registro",
    // "Gravar edição", "Cancelar edição", ...).
    QString Hint(TNavigateBtn button) const { return m_hints[button]; }
    void SetHint(TNavigateBtn button, const QString &hint);

    QToolButton *Button(TNavigateBtn button) const { return m_buttons[button]; }
    // What a click on the button does (also for a hidden button).
    void BtnClick(TNavigateBtn button);

private:
    class Link : public db::TDataLink {
    public:
        explicit Link(TDBNavigator &navigator) : db::TDataLink(true), m_navigator(navigator) {}

    protected:
        void DataEvent(db::TDataEvent, qint64) override { m_navigator.updateButtons(); }
        void DataSetReplaced() override { m_navigator.updateButtons(); }

    private:
        TDBNavigator &m_navigator;
    };

    void updateButtons();
    void layoutButtons();

    Link m_link{*this};
    std::array<QToolButton *, kNavigateButtonCount> m_buttons{};
    std::array<QString, kNavigateButtonCount> m_hints;
    TButtonSet m_visible;
    bool m_flat = false;
    bool m_confirmDelete = true;
    bool m_showHint = false;
};

} // namespace orvo
