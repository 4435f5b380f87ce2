#include "storecounters.h"

#include "Unit_mdi.h"
#include "datamodule.h"
#include "scanwindows.h"

void countStoredInvoice(capture::StoreOrigin origin, int periodIndex) {
    if (!frm_mdi) return;
    if (origin == capture::StoreOrigin::Review) {
        ++frm_mdi->ScanStoredCount;
        // Set and handed to the open review windows before the statistics, which may fail, so the
        // windows still follow it: the pages the operator stores next, one by one or as a batch,
        // are filed under the period just stored with.
        frm_mdi->TaxPeriodIndex = periodIndex;
        scanwindows::followStoredTaxPeriod(periodIndex);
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
