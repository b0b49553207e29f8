#pragma once

#include <QColor>
#include <QLineEdit>

namespace orvo {

// The in-house edit box: aqua while it has the focus, its own colour again
// when it loses it; Enter moves the focus to the next control while UsarEnter
// is on.
class TOrvoEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TOrvoEdit(QWidget *parent = nullptr);
    ~TOrvoEdit() override;

    bool UsarEnter() const { return m_usarEnter; }
    void SetUsarEnter(bool use) { m_usarEnter = use; }

    // The colour of the box (its base colour).
    QColor Color() const;
    void SetColor(const QColor &color);

    // Aqua, as the framework writes it: $00FFFF00.
    static QColor focusColor() { return QColor(0, 255, 255); }

protected:
    // Taking and losing the focus.
    virtual void DoEnter();
    virtual void DoExit();
    // A key typed: Enter moves the focus on, then the box's own handling.
    virtual void KeyPress(QKeyEvent *event);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_usarEnter = true;
    QColor m_colorBeforeEnter;
    bool m_entered = false;
};

} // namespace orvo
