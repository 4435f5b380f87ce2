/*
 * Builds the main window around a central MDI area, titles it with applicationTitle() kept in
 * MainTitle, and publishes itself through frm_mdi.
 */
#include "Unit_mdi.h"

#include <QMdiArea>

#include "messageservice.h"

QPointer<Tfrm_mdi> frm_mdi;

Tfrm_mdi::Tfrm_mdi(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frm_mdi"));
    MainTitle = applicationTitle();
    setWindowTitle(MainTitle);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);
    resize(1024, 768);
    frm_mdi = this;
}

Tfrm_mdi::~Tfrm_mdi() = default;
