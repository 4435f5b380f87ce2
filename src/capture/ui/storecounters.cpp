#include "storecounters.h"

#include "Unit_mdi.h"
#include "datamodule.h"

void countStoredInvoice(capture::StoreOrigin origin, int periodIndex) {
    if (!frm_mdi) return;
    if (origin == capture::StoreOrigin::Review) {
        ++frm_mdi->ScanStoredCount;
        // Set before the statistics, which may fail, so the next review window still follows it.
        frm_mdi->TaxPeriodIndex = periodIndex;
    } else {
        ++frm_mdi->ManualStoredCount;
    }
    frm_mdi->Refresh_sum();
}

capture::InvoiceStore signedInInvoiceStore() {
    capture::InvoiceStore store = capture::InvoiceStore::forDataModule(*DataModule1);
    store.setStoredListener(&countStoredInvoice);
    return store;
}
