#pragma once

#include <QObject>

class TDataModule1;

// Keeps other windows in step with the data module's current rows: moving through the invoice
// result set refreshes the query and correction windows, moving through the staged results the
// import window. Each acts only while its window exists.
class DataModuleCouplings : public QObject {
    Q_OBJECT
public:
    explicit DataModuleCouplings(TDataModule1* dataModule);

    void dd_dktempAfterScroll();
    void dd_dkdatainAfterScroll();

private:
    TDataModule1* m_dm;
};
