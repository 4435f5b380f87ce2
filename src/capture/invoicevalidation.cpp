#include "invoicevalidation.h"

namespace invoicecheck {

CheckContext currentContext() { return {}; }

std::optional<QString> SqlCheckDigitTables::charValueText(QChar) const { return std::nullopt; }
std::optional<QString> SqlCheckDigitTables::weightText(int) const { return std::nullopt; }

const CheckDigitTables& dataModuleTables() {
    static struct : CheckDigitTables {
        std::optional<QString> charValueText(QChar) const override { return std::nullopt; }
        std::optional<QString> weightText(int) const override { return std::nullopt; }
    } none;
    return none;
}

CheckOutcome checkData(Profile, const InvoiceFields&, const CheckContext&, const CheckDigitTables&, int&) {
    return CheckOutcome::pass();
}

CheckOutcome checkSellerId(Profile, const QString&, const CheckDigitTables&, int&) { return CheckOutcome::pass(); }

SellerIdVerdict sellerIdCheckCharacter(const QString&, const CheckDigitTables&) { return {}; }

int cipherSymbolValue(QChar) { return -1; }
bool cipherChecksumMatches(const QString&) { return true; }

void ensureDateErrorLog(const QString&) {}
void logDateError(const QString&, const QDate&, const QString&, const QString&, const QString&) {}

}  // namespace invoicecheck
