#pragma once

#include <QVariant>
#include <QVariantList>

namespace orvo {

// Message dialogs whose text is joined from a list of values (JoinValues).
// Captions and buttons are the program's Portuguese ones.

// Joins values for a message: one blank before each part. Integers (16- and
// 32-bit, bytes) in decimal, doubles with up to 15 significant digits and a
// decimal comma, dates in the short format dd/mm/yyyy without time, text
// unchanged; values of any other kind (logicals, 64-bit and unsigned
// integers, empty values, lists) add nothing, not even the blank.
QString JoinValues(const QVariantList &values);

// Information box with OK. Returns true only when answered Yes, so always false.
bool ShowInfo(const QVariantList &values);
// Error box with OK, after a short beep; the operation goes on. Always false.
bool ShowError(const QVariantList &values);
// Confirmation with "&Sim" and "&Não"; true on Yes.
bool AskConfirm(const QVariantList &values);
// Error box with the critical-stop sound, then the silent abort.
[[noreturn]] void FailWith(const QVariantList &values);
[[noreturn]] void Fail(const QString &text);
// Plain message box: the application title as caption, the text as given,
// OK; no sound.
void ShowMessage(const QString &text);

// Fixed texts of the dialogs.
namespace captions {
inline const QString Application = QStringLiteral("Orvo Software Update");
inline const QString Information = QStringLiteral("Informação");
inline const QString Error = QStringLiteral("Erro");
inline const QString Confirmation = QStringLiteral("Confirmação");
inline const QString Warning = QStringLiteral("Alerta");
inline const QString Ok = QStringLiteral("OK");
inline const QString Yes = QStringLiteral("&Sim");
inline const QString No = QStringLiteral("&Não");
inline const QString Cancel = QStringLiteral("Cancelar");
} // namespace captions

} // namespace orvo
