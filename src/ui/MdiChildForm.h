#pragma once

#include <QWidget>

namespace orvo {

// What closing a window does with it: nothing (it stays open), hide it, free
// it, or minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// A window shown as an MDI child of the main window: maximised when created,
// with the system menu and the maximise button but no minimise button,
// centred in the frame when restored. Closing it runs FormClose, whose
// action decides: caNone keeps it open, any other closes it (an MDI child
// frees itself when closed).
class MdiChildForm : public QWidget {
    Q_OBJECT
public:
    explicit MdiChildForm(QWidget *parent = nullptr);
    ~MdiChildForm() override;

    // The close handler of the window; the default leaves caHide.
    virtual void FormClose(TCloseAction &Action);

protected:
    // The size of the window when it is restored; it still opens maximised.
    void setDesignSize(int width, int height);

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void adoptFrame();

    QWidget *m_frame = nullptr;
};

} // namespace orvo
