#pragma once

#include "ui/MdiChildForm.h"

#include <QPointer>

class QLabel;
class QTabWidget;

namespace orvo {

class TDBNavigator;
class TOrvoDBGrid;
class TOrvoFindEdit;

// The actions window "Formulario", page "Ações": the actions of the data
// module's Acoes in a grid (the code numbered by Acoes itself and never
// typed), a navigator that inserts, deletes, posts and cancels them, and a
// search box that finds an action by its code or its name.
class TCadDivs : public MdiChildForm {
    Q_OBJECT
public:
    explicit TCadDivs(QWidget *parent = nullptr);
    ~TCadDivs() override;

    QTabWidget *Page = nullptr;
    QWidget *PageAcoes = nullptr;
    QLabel *Label1 = nullptr;
    TOrvoFindEdit *EValorBusca = nullptr;
    TDBNavigator *Navigator = nullptr;
    TOrvoDBGrid *OrvoDBGrid1 = nullptr;

    void FormClose(TCloseAction &Action) override;

private:
    void bindSearch();
};

// The program's one actions window (none while it is closed).
extern QPointer<TCadDivs> CadDivs;

} // namespace orvo
