#pragma once

#include "invoicestore.h"

// What the main window learns from a committed store: its counters since sign-in, its month
// statistics and, for a scanned invoice, the tax period the review windows follow.
void countStoredInvoice(capture::StoreOrigin origin, int periodIndex);

// The store of the signed-in enterprise, telling the main window about each stored invoice.
capture::InvoiceStore signedInInvoiceStore();
