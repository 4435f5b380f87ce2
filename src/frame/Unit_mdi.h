#pragma once

#include <QMainWindow>
#include <QPointer>

class QMdiArea;

// The main window: an MDI frame holding the function windows.
class Tfrm_mdi : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_mdi(QWidget* parent = nullptr);
    ~Tfrm_mdi() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }

    QString MainTitle;

private:
    QMdiArea* m_mdiArea;
};

extern QPointer<Tfrm_mdi> frm_mdi;
