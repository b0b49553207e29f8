/*
 * Builds a row of ten tool buttons for a dataset, each with a drawn icon and a hint, and maps each
 * click to one dataset call. A private data link calls updateButtons on every data event and when
 * the dataset is replaced, which enables each button from the dataset's state; layoutButtons hides
 * buttons outside the visible set and sizes the widget to fit. Clicks run through guarded.
 */
#include "widgets/TDBNavigator.h"

#include "db/DataSet.h"
#include "ui/CommonDialogs.h"
#include "ui/EventGuard.h"
#include "ui/UserInterface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace orvo {

TButtonSet navButtons(std::initializer_list<TNavigateBtn> buttons)
{
    TButtonSet set = 0;
    // Each button sets its own bit: navButtons({nbFirst, nbLast}) gives 1 | 8 = 9.
    for (TNavigateBtn b : buttons)
        set |= 1u << b;
    return set;
}

bool ConfirmDeleteRecord()
{
    Dialog d;
    d.kind = DialogKind::Confirmation;
    d.caption = captions::Confirmation;
    d.text = QStringLiteral("Apaga registro?");
    // OK comes first, so it is the default; closing the box counts as Cancel, which returns false.
    d.buttons = {{Answer::Ok, captions::Ok}, {Answer::Cancel, captions::Cancel}};
    d.closeAnswer = Answer::Cancel;
    return ui().ask(d) == Answer::Ok;
}

namespace {

// Indexed by TNavigateBtn, so both tables must keep the enum's order.
const char *const kButtonNames[kNavigateButtonCount] = {
    "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh",
};

const char *const kDefaultHints[kNavigateButtonCount] = {
    "Primeiro registro", "Registro anterior", "Próximo registro", "Último registro", "Inserir registro",
    "Apagar registro",   "Editar registro",   "Gravar edição",    "Cancelar edição", "Atualizar dados",
};

// The button pictures, drawn on a 16 x 16 grid.
QPixmap glyph(TNavigateBtn button)
{
    // A transparent background lets the button's own face show around the shape.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(20, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Triangles 5 wide and 10 tall around y 8; left(6) has its tip at x 6 and its base at x 11.
    auto left = [&](qreal x) { p.drawPolygon(QPolygonF({{x, 8}, {x + 5, 3}, {x + 5, 13}})); };
    auto right = [&](qreal x) { p.drawPolygon(QPolygonF({{x + 5, 8}, {x, 3}, {x, 13}})); };
    switch (button) {
    case nbFirst:
        p.drawRect(QRectF(4, 3, 2, 10));
        left(6);
        break;
    case nbPrior:
        left(5);
        break;
    case nbNext:
        right(6);
        break;
    case nbLast:
        right(5);
        p.drawRect(QRectF(10, 3, 2, 10));
        break;
    case nbInsert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case nbDelete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case nbEdit:
        p.drawPolygon(QPolygonF({{8, 4}, {13, 11}, {3, 11}}));
        break;
    case nbPost:
        p.setPen(QPen(QColor(0, 110, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{3, 8}, {6.5, 12}, {13, 4}}));
        break;
    case nbCancel:
        p.setPen(QPen(QColor(170, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case nbRefresh: {
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: the arc starts at 30° and runs 300°, leaving a
        // gap for the arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({{13.5, 2}, {13.5, 7}, {9, 5}}));
        break;
    }
    }
    return pixmap;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        button->setIcon(QIcon(glyph(TNavigateBtn(i))));
        button->setIconSize(QSize(16, 16));
        // The 25-pixel square matches the width per shown button that layoutButtons uses.
        button->setFixedSize(25, 25);
        // No focus, so a click leaves the focus on the data control that had it.
        button->setFocusPolicy(Qt::NoFocus);
        m_hints[i] = QString::fromUtf8(kDefaultHints[i]);
        // i is captured by value so each button keeps its own index.
        connect(button, &QToolButton::clicked, this, [this, i] { guarded([this, i] { BtnClick(TNavigateBtn(i)); }); });
        row->addWidget(button);
        m_buttons[i] = button;
    }
    // All ten bits set: every button is visible at first.
    m_visible = (1u << kNavigateButtonCount) - 1;
    layoutButtons();
    updateButtons();
}

TDBNavigator::~TDBNavigator()
{
    m_link.SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(db::TDataSource *source)
{
    m_link.SetDataSource(source);
    updateButtons();
}

void TDBNavigator::SetVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    layoutButtons();
}

void TDBNavigator::SetFlat(bool flat)
{
    m_flat = flat;
    for (QToolButton *b : m_buttons)
        b->setAutoRaise(flat);
}

void TDBNavigator::SetShowHint(bool show)
{
    m_showHint = show;
    for (int i = 0; i < kNavigateButtonCount; ++i)
        m_buttons[i]->setToolTip(show ? m_hints[i] : QString());
}

void TDBNavigator::SetHint(TNavigateBtn button, const QString &hint)
{
    m_hints[button] = hint;
    // Reapplies the tooltips, so a new hint appears at once while hints are on.
    SetShowHint(m_showHint);
}

void TDBNavigator::layoutButtons()
{
    int shown = 0;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const bool visible = m_visible & (1u << i);
        m_buttons[i]->setVisible(visible);
        shown += visible ? 1 : 0;
    }
    // At least one button wide, so hiding every button leaves a 25 x 25 widget rather than zero
    // width.
    setFixedSize(qMax(1, shown) * 25, 25);
}

void TDBNavigator::updateButtons()
{
    db::TDataSet *ds = m_link.DataSet();
    const bool active = ds && ds->Active();
    const bool canModify = active && ds->CanModify();
    const bool editing = active && (ds->State() == db::dsEdit || ds->State() == db::dsInsert);
    // RecNo counts from 1; on row 1 of 3, First and Prior are off and Next and Last are on.
    const bool notFirst = active && ds->RecNo() > 1;
    const bool notLast = active && ds->RecNo() < ds->RecordCount();
    // One entry per button in enum order; Delete also needs a row, and Refresh is off while a row
    // is being edited.
    const bool enabled[kNavigateButtonCount] = {
        notFirst,
        notFirst,
        notLast,
        notLast,
        canModify,
        canModify && !ds->IsEmpty(),
        canModify && !editing,
        canModify && editing,
        canModify && editing,
        active && !editing,
    };
    for (int i = 0; i < kNavigateButtonCount; ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    db::TDataSet *ds = m_link.DataSet();
    // Direct calls, also for hidden buttons, do nothing without an open dataset.
    if (!ds || !ds->Active())
        return;
    switch (button) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        // With ConfirmDelete off the row is deleted without asking.
        if (!m_confirmDelete || ConfirmDeleteRecord())
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    }
}

} // namespace orvo
