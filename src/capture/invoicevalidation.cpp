/*
 * Checks an invoice's entered fields before they are stored, with one rule chain for each profile:
 * review, manual, correction and import. Checker joins its profile's rules with &&, so the first
 * rule that returns false ends the check, and that rule has already shown its message and recorded
 * in CheckOutcome the field to focus, a highlight, a caret or an image scroll. Rules that parse
 * the date, amount, tax and rate keep the values in Checker's optionals for the rules after them,
 * so the chain order matters. The seller id's check character is computed from the charinfo and
 * jiaquan tables through CheckDigitTables, and a failure counter owned by the caller changes the
 * second mismatch into a question.
 */
#include "invoicevalidation.h"

#include <QFile>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "gbk.h"
#include "messageservice.h"
#include "money.h"
#include "pathutil.h"

namespace invoicecheck {

namespace {

const QString kCheckCaption = QStringLiteral("数据校验");
const QString kScanCaption = QStringLiteral("扫描识别");
const QString kManualCaption = QStringLiteral("手动录入");

// Field lengths count GBK bytes, as the fields of the original did.
int byteLength(const QString& text) {
    return gbk::byteLength(text);
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isDigitOrCapital(QChar c) {
    return isDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

template <typename Pred>
bool allOf(const QString& text, Pred pred) {
    for (const QChar c : text) {
        if (!pred(c)) return false;
    }
    return true;
}

bool isAmountChar(QChar c) {
    return isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// line must be 0 to 3; every caller passes a loop index in that range.
Field cipherField(int line) {
    static const Field fields[] = {Field::Cipher1, Field::Cipher2, Field::Cipher3, Field::Cipher4};
    return fields[line];
}

QString lineOrdinal(int line) {
    static const char* const names[] = {"第一", "第二", "第三", "第四"};
    return QString::fromUtf8(names[line]);
}

// Byte lengths 15, 17, 18 and 20 pass; every other length fails.
bool validOrgLength(int length) {
    return length == 15 || length == 17 || length == 18 || length == 20;
}

MsgAnswer show(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok) {
    return msg::ask(caption, text, icon, buttons);
}

// Runs one profile's rules over the fields. Each rule returns true to go on; a stopping rule has
// told the operator and filled m_outcome.
class Checker {
public:
    // failCount is held by reference, so checkSellerId's increments stay in the caller's counter
    // from one check to the next.
    Checker(Profile profile, const InvoiceFields& fields, const CheckContext& context, const CheckDigitTables& tables,
            int& failCount)
        : m_profile(profile), m_f(fields), m_ctx(context), m_tables(tables), m_failCount(failCount) {}

    // When every rule passes, the default m_outcome is returned; otherwise it is what the stopping
    // rule left.
    CheckOutcome run() {
        switch (m_profile) {
            case Profile::Review:
                runReview();
                break;
            case Profile::Manual:
                runManual();
                break;
            case Profile::Correction:
                runCorrection();
                break;
            case Profile::Import:
                runImport();
                break;
        }
        return m_outcome;
    }

private:
    // The chain's value is discarded because the verdict is in m_outcome. In barcode mode the
    // 780-byte cipher replaces the four line lengths and the buyer name must match.
    // issueDateWithin180Days may dereference m_issueDate because issueDateParses, earlier in the
    // chain, sets it for Review whenever it passes.
    void runReview() {
        // clang-format off
        (void)(sellerIdLengthSet() &&
               (m_f.barcodeMode ? barcodeCipherLength() : cipherLineLengths()) &&
               codeLength() && codeCharacters() && numberLength() && buyerIdLength() && buyerIdIsOwn() &&
               (!m_f.barcodeMode || buyerNameIsOwn()) && buyerIdCharacters() && sellerIdMinimum() &&
               sellerIdCharacters() && cipherCharacters() && issueDateParses() && issueDateWithin180Days() &&
               issueDateNotFuture() && sellerIdCheckCharacter() && codeYear() && amountPresent() &&
               amountCharacters() && taxPresent() && taxCharacters() && amountIsNumber() && taxIsNumber() &&
               taxNotZero() && hardTolerance() && softTolerance());
        // clang-format on
    }

    // Only the manual chain checks the printed code and number, and it has no 180-day rule and no
    // character checks on the amount or tax.
    void runManual() {
        // clang-format off
        (void)(sellerIdLengthSet() && cipherLineLengths() && printedCodeAndNumber() && codeLength() &&
               numberLength() && sellerIdMinimum() && sellerIdCheckCharacter() && cipherChecksum() &&
               issueDateParses() && issueDateNotFuture() && codeYear() && computerPrinted() && amountPresent() &&
               taxPresent() && amountIsNumber() && taxIsNumber() && taxNotZero() && hardTolerance() &&
               softTolerance());
        // clang-format on
    }

    // An empty result set gives a failed outcome with no message and no focus. rateNotZero comes
    // before taxNotZero here, so a bad rate is reported first.
    void runCorrection() {
        if (m_ctx.resultSetEmpty) {
            m_outcome.passed = false;
            return;
        }
        // clang-format off
        (void)(codeLength() && numberLength() && sellerIdMinimum() && sellerIdCheckCharacter() &&
               cipherLineLengths() && cipherChecksum() && issueDateParses() && issueDateNotFuture() &&
               regionMatch() && codeYear() && computerPrinted() && amountPresent() && taxPresent() &&
               amountIsNumber() && taxIsNumber() && rateNotZero() && taxNotZero() && hardTolerance() &&
               softTolerance());
        // clang-format on
    }

    // The correction chain without the explicit rate step; hardTolerance still refuses a rate that
    // is not a number or is zero, through rateNotZero.
    void runImport() {
        // clang-format off
        (void)(codeLength() && numberLength() && sellerIdMinimum() && sellerIdCheckCharacter() &&
               cipherLineLengths() && cipherChecksum() && issueDateParses() && issueDateNotFuture() &&
               regionMatch() && codeYear() && computerPrinted() && amountPresent() && taxPresent() &&
               amountIsNumber() && taxIsNumber() && taxNotZero() && hardTolerance() && softTolerance());
        // clang-format on
    }

    // --- how the profile speaks -------------------------------------------------------------------

    // The icon of an ordinary refusal or warning of this window.
    MsgIcon refusalIcon() const { return m_profile == Profile::Correction ? MsgIcon::None : MsgIcon::Error; }

    // The common end of every refusal: it shows nothing and always returns false, so a rule can
    // return it directly.
    bool stop(Field focus) {
        m_outcome.passed = false;
        m_outcome.focus = focus;
        return false;
    }

    // icon replaces the profile's usual icon; the money conversions use it to show the error icon
    // even in the correction window.
    bool refuse(const QString& text, Field focus, std::optional<MsgIcon> icon = std::nullopt) {
        show(kCheckCaption, text, icon.value_or(refusalIcon()));
        return stop(focus);
    }

    // Review window: the date rules send the operator to the year field and the image to the date.
    bool refuseDate(const QString& text) {
        if (m_profile != Profile::Review) return refuse(text, Field::Date);
        show(kCheckCaption, text, refusalIcon());
        m_outcome.scrollImageToDate = true;
        return stop(Field::Year);
    }

    // --- the rules ----------------------------------------------------------------------------------

    bool sellerIdLengthSet() {
        if (validOrgLength(byteLength(m_f.sellerId))) return true;
        return refuse(QStringLiteral("销方登记号位数不正确，正确为15位，17位或者20位"), Field::SellerId);
    }

    // Lengths 21, 27 and 28 bytes pass for every profile; only the message differs by profile. The
    // first line that fails stops the check.
    bool cipherLineLengths() {
        for (int line = 0; line < 4; ++line) {
            const int length = byteLength(m_f.cipher[line]);
            if (length == 21 || length == 27 || length == 28) continue;
            const QString ordinal = lineOrdinal(line);
            QString text;
            switch (m_profile) {
                case Profile::Review:
                case Profile::Manual:
                    text = ordinal + QStringLiteral("行密文长度不正确，正确为21位或者27位或者28位");
                    break;
                case Profile::Correction:
                    text =
                        QStringLiteral("密文") + ordinal + QStringLiteral("行位数不正确，正确为21位或者27位或者28位");
                    break;
                case Profile::Import:
                    text = QStringLiteral("密文") + ordinal + QStringLiteral("行位数不正确，正确为21位或者27位");
                    break;
            }
            return refuse(text, cipherField(line));
        }
        return true;
    }

    // Trimmed before counting, so blanks around a scanned cipher do not count. No field is
    // focused.
    bool barcodeCipherLength() {
        if (byteLength(m_f.barcodeCipher.trimmed()) == 780) return true;
        return refuse(QStringLiteral("密文长度不正确，正确为780位,请尝试重新扫描！"), Field::None);
    }

    // Only a lower bound: a code of 10 bytes or more passes here.
    bool codeLength() {
        if (byteLength(m_f.code) >= 10) return true;
        return refuse(QStringLiteral("发票代码不足10位"), Field::Code);
    }

    bool codeCharacters() {
        if (allOf(m_f.code, isDigit)) return true;
        return refuse(QStringLiteral("发票代码有无效字符"), Field::Code);
    }

    bool numberLength() {
        if (byteLength(m_f.number) >= 8) return true;
        return refuse(
            m_profile == Profile::Manual ? QStringLiteral("印刷发票号码不足8位") : QStringLiteral("发票号码不足8位"),
            Field::Number);
    }

    bool buyerIdLength() {
        if (byteLength(m_f.buyerId) >= 15) return true;
        return refuse(QStringLiteral("纳税登记号不足15位"), Field::BuyerId);
    }

    bool buyerIdIsOwn() {
        // An exact, case-sensitive comparison with the signed-in enterprise's id.
        if (m_f.buyerId == m_ctx.curNsdjh) return true;
        return refuse(QStringLiteral("购方纳税人登记号与企业纳税人登记号不符，请核对！"), Field::BuyerId);
    }

    bool buyerNameIsOwn() {
        if (m_f.buyerName == m_ctx.curQymc) return true;
        return refuse(QStringLiteral("购方纳税人名称与企业纳税人名称不符，请核对！"), Field::BuyerName);
    }

    bool buyerIdCharacters() {
        if (allOf(m_f.buyerId, isDigitOrCapital)) return true;
        return refuse(QStringLiteral("纳税登记号有无效字符"), Field::BuyerId);
    }

    bool sellerIdMinimum() {
        if (byteLength(m_f.sellerId) >= 15) return true;
        return refuse(QStringLiteral("销方登记号不足15位"), Field::SellerId);
    }

    bool sellerIdCharacters() {
        if (allOf(m_f.sellerId, isDigitOrCapital)) return true;
        return refuse(QStringLiteral("销方登记号有无效字符"), Field::SellerId);
    }

    // The first character outside the alphabet, in line order, is selected and coloured.
    bool cipherCharacters() {
        for (int line = 0; line < 4; ++line) {
            const QString& text = m_f.cipher[line];
            for (int i = 0; i < text.size(); ++i) {
                if (cipherSymbolValue(text[i]) >= 0) continue;
                show(kCheckCaption, QStringLiteral("第%1行密文中有无效字符").arg(line + 1), MsgIcon::Error);
                // The highlight's start is a QChar index within that line, with a length of 1.
                m_outcome.highlight = {cipherField(line), i, 1};
                return stop(Field::None);
            }
        }
        return true;
    }

    // Printed code and number, region "2" only.
    bool printedCodeAndNumber() {
        // Only region "2" compares the printed code and number with the typed ones.
        if (m_ctx.regionCode != QLatin1String("2")) return true;
        if (m_f.code != m_f.printCode) return refuse(QStringLiteral("打印发票代码与发票代码不相等"), Field::Code);
        if (m_f.number != m_f.printNumber) return refuse(QStringLiteral("打印发票号码与发票号码不相等"), Field::Number);
        return true;
    }

    // A wrong checksum is only a warning; the checks go on.
    bool cipherChecksum() {
        const QString joined = m_f.cipher[0] + m_f.cipher[1] + m_f.cipher[2] + m_f.cipher[3];
        if (!cipherChecksumMatches(joined))
            show(kCheckCaption, QStringLiteral("密文识别有误，请核对！"), refusalIcon());
        return true;
    }

    // Each profile reads the date its own way. Correction with an empty picker passes without
    // setting m_issueDate, so issueDateNotFuture then finds no date and passes. Import alone
    // accepts a time after the date.
    bool issueDateParses() {
        switch (m_profile) {
            case Profile::Review: {
                m_issueDate = reviewDate(m_f.year, m_f.month, m_f.day, m_ctx.today);
                if (m_issueDate) return true;
                logDateError(m_ctx.programFolder, m_ctx.today, m_f.year, m_f.month, m_f.day);
                return refuseDate(QStringLiteral("日期错误,请对照图像更正日期"));
            }
            case Profile::Manual:
                m_issueDate = parseSlashDate(m_f.dateText, m_ctx.today, false);
                if (m_issueDate) return true;
                show(kManualCaption, QStringLiteral("日期错误"), MsgIcon::Error);
                return stop(Field::Date);
            case Profile::Correction:
                if (m_f.pickerEmpty) return true;
                if (m_f.pickerDate.isValid()) {
                    m_issueDate = m_f.pickerDate;
                    return true;
                }
                msg::plain(QStringLiteral("日期错误"));
                return stop(Field::Date);
            case Profile::Import:
                m_issueDate = parseSlashDate(m_f.dateText, m_ctx.today, true);
                if (m_issueDate) return true;
                return refuse(QStringLiteral("日期错误"), Field::Date);
        }
        return true;
    }

    bool issueDateWithin180Days() {
        // A date exactly 180 days before today passes; one day earlier asks, and Yes lets the
        // chain go on.
        if (*m_issueDate >= m_ctx.today.addDays(-180)) return true;
        if (show(kCheckCaption, QStringLiteral("开票日期已过180天有效期，是否入库"), MsgIcon::Information,
                 MsgButtons::YesNo) == MsgAnswer::Yes) {
            return true;
        }
        m_outcome.scrollImageToDate = true;
        return stop(Field::Year);
    }

    bool issueDateNotFuture() {
        // Today itself passes; only a later date is refused.
        if (!m_issueDate || *m_issueDate <= m_ctx.today) return true;
        return refuseDate(QStringLiteral("开票日期超过当前日期，请核对"));
    }

    bool sellerIdCheckCharacter() {
        // The whole outcome of checkSellerId is taken over, including its focus on the seller id.
        const CheckOutcome outcome = checkSellerId(m_profile, m_f.sellerId, m_tables, m_failCount);
        if (outcome.passed) return true;
        m_outcome = outcome;
        return false;
    }

    bool regionMatch() {
        // Compares the first two GBK bytes of the seller id and of the code.
        if (gbk::leftBytes(m_f.sellerId, 2) == gbk::leftBytes(m_f.code, 2)) return true;
        return refuse(QStringLiteral("销方纳税人识别号与发票代码的地区代码不匹配"),
                      m_profile == Profile::Import ? Field::Code : Field::None);
    }

    bool codeYear() {
        // Bytes 4 and 5 of the code, counted from 0, are read as a two-digit year. The comparison
        // uses only two digits, so a code year of 99 is refused in a year ending in 24.
        const QString digits = gbk::midBytes(m_f.code, 4, 2);
        bool ok = digits.size() == 2 && allOf(digits, isDigit);
        const int codeYear = ok ? digits.toInt() : 0;
        if (!ok) {
            // The review window has checked the code's characters already; elsewhere the code may
            // hold anything, and the operator is told rather than left without an answer.
            if (m_profile == Profile::Review) return stop(Field::None);
            return refuse(QStringLiteral("发票代码有无效字符"), Field::Code);
        }
        if (m_ctx.today.year() % 100 >= codeYear) return true;
        const QString text = QStringLiteral("发票代码日期大于当前日期");
        if (m_profile == Profile::Review) {
            show(kCheckCaption, text, MsgIcon::Error);
            m_outcome.highlight = {Field::Code, 4, 2};
            return stop(Field::Code);
        }
        return refuse(text, m_profile == Profile::Correction ? Field::None : Field::Code);
    }

    bool computerPrinted() {
        // The tenth byte of the code must be "0". Correction and import also put the caret at 10.
        if (gbk::midBytes(m_f.code, 9, 1) == QLatin1String("0")) return true;
        refuse(QStringLiteral("这张票不是电脑发票"), Field::Code);
        if (m_profile == Profile::Correction || m_profile == Profile::Import) m_outcome.caret = 10;
        return false;
    }

    // Manual entry also takes a bare "0" for nothing typed.
    bool amountPresent() {
        if (!m_f.amount.isEmpty() && !(m_profile == Profile::Manual && m_f.amount == QLatin1String("0"))) return true;
        return refuse(QStringLiteral("金额不能为空"), Field::Amount);
    }

    bool amountCharacters() {
        if (allOf(m_f.amount, isAmountChar)) return true;
        return refuse(QStringLiteral("金额有无效字符"), Field::Amount);
    }

    bool taxPresent() {
        if (!m_f.tax.isEmpty() && !(m_profile == Profile::Manual && m_f.tax == QLatin1String("0"))) return true;
        return refuse(QStringLiteral("税额不能为空"), Field::Tax);
    }

    bool taxCharacters() {
        if (allOf(m_f.tax, isAmountChar)) return true;
        return refuse(QStringLiteral("税额有无效字符"), Field::Tax);
    }

    // Amounts are kept in fen; a third decimal would be lost on storing, so it is refused.
    bool moneyIsNumber(const QString& text, std::optional<qint64>& target, const QString& name, Field field) {
        bool tooManyDecimals = false;
        // parseFen gives the value in fen and sets tooManyDecimals when the text has a third
        // decimal, which selects the second message.
        target = money::parseFen(text, &tooManyDecimals);
        if (target) return true;
        const QString message =
            tooManyDecimals ? name + QStringLiteral("最多只能有两位小数") : name + QStringLiteral("无效");
        // Conversion failures carry the error icon in every window.
        return refuse(message, field, MsgIcon::Error);
    }

    bool amountIsNumber() { return moneyIsNumber(m_f.amount, m_amountFen, QStringLiteral("金额"), Field::Amount); }
    bool taxIsNumber() { return moneyIsNumber(m_f.tax, m_taxFen, QStringLiteral("税额"), Field::Tax); }

    // The rate in hundredths of a percent. A rate that is not a number stops the check.
    bool rateIsNumber() {
        // Cached, so the correction chain parses the rate once although rateNotZero runs both on
        // its own and inside hardTolerance.
        if (m_rateHundredths) return true;
        m_rateHundredths = money::parseRateHundredths(m_f.rateText);
        if (m_rateHundredths) return true;
        return refuse(QStringLiteral("税率无效"), rateField(), MsgIcon::Error);
    }

    Field rateField() const { return m_profile == Profile::Import ? Field::None : Field::Rate; }

    // The correction window asks for it in its order; the other windows meet a zero rate only through
    // a broken stored rate, refused the same way before the tolerance would divide by it.
    bool rateNotZero() {
        if (!rateIsNumber()) return false;
        if (*m_rateHundredths != 0) return true;
        return refuse(QStringLiteral("税率为0"), rateField());
    }

    bool taxNotZero() {
        // Safe to dereference because taxIsNumber comes earlier in every chain.
        if (*m_taxFen != 0) return true;
        return refuse(QStringLiteral("税额为0"), Field::Tax);
    }

    // Hard tolerance |se × 100 / sl − je| > 0.625, in exact integers: with se = S/100, je = J/100 and
    // sl = R/100, the difference is (10000·S − J·R) / (100·R).
    bool hardTolerance() {
        if (!rateNotZero()) return false;
        // The values are widened to __int128 because 10000·S can exceed 64 bits for large amounts
        // in fen. In the worked case amount 100.00 (J = 10000), tax 13.01 (S = 1301) and rate 13%
        // (R = 1300), diff = 13010000 − 13000000 = 10000. Then 2·10000 = 20000 ≤ 125·1300 =
        // 162500, so it passes; the bound is diff / (100·R) ≤ 0.625.
        const __int128 s = *m_taxFen;
        const __int128 j = *m_amountFen;
        __int128 r = *m_rateHundredths;
        __int128 diff = 10000 * s - j * r;
        if (diff < 0) diff = -diff;
        // The rate's magnitude is taken after diff is formed, so a negative stored rate is
        // measured against its absolute value.
        if (r < 0) r = -r;
        if (2 * diff <= 125 * r) return true;
        return refuse(QStringLiteral("金额、税额与税率不匹配"), Field::Amount);
    }

    // Soft tolerance |dec2(sl × je / 100) − dec2(se)| × 100 > 3.01, i.e. the tax at the rate (to the
    // fen, ties to even) and the tax are four fen or more apart.
    bool softTolerance() {
        const qint64 expectedFen = money::taxAtRate(*m_amountFen, *m_rateHundredths);
        qint64 diff = expectedFen - *m_taxFen;
        if (diff < 0) diff = -diff;
        // Amount 100.00 at 13% expects 1300 fen: a tax of 13.03 (3 fen off) passes, while 13.04
        // asks, and Yes goes on.
        if (diff <= 3) return true;
        if (show(kCheckCaption, QStringLiteral("金额、税额与税率可能不匹配,是否继续"), MsgIcon::Error,
                 MsgButtons::YesNo) == MsgAnswer::Yes) {
            return true;
        }
        return stop(Field::Amount);
    }

    Profile m_profile;
    // The fields, context and tables are held by reference and must outlive the Checker; checkData
    // builds and runs it in one expression.
    const InvoiceFields& m_f;
    const CheckContext& m_ctx;
    const CheckDigitTables& m_tables;
    int& m_failCount;
    CheckOutcome m_outcome;
    std::optional<QDate> m_issueDate;
    std::optional<qint64> m_amountFen;
    std::optional<qint64> m_taxFen;
    std::optional<qint64> m_rateHundredths;
};

std::optional<int> integerValue(const std::optional<QString>& text, bool* present) {
    *present = text.has_value();
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Tables of whatever region database the data module has open at the moment of the call.
class DataModuleTables : public CheckDigitTables {
public:
    // A new SqlCheckDigitTables is made on ADOConnection3 for each lookup. Without a data module
    // or that connection, the lookup yields nullopt, which the verdict reports as a missing row.
    std::optional<QString> charValueText(QChar c) const override {
        if (!DataModule1 || !DataModule1->ADOConnection3) return std::nullopt;
        return SqlCheckDigitTables(*DataModule1->ADOConnection3).charValueText(c);
    }
    std::optional<QString> weightText(int position) const override {
        if (!DataModule1 || !DataModule1->ADOConnection3) return std::nullopt;
        return SqlCheckDigitTables(*DataModule1->ADOConnection3).weightText(position);
    }
};

std::optional<QString> textOf(const QVariant& value) {
    // An invalid QVariant (no row) gives nullopt. SQL NULL gives an empty string, which counts as
    // present but not an integer.
    if (!value.isValid()) return std::nullopt;
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

std::optional<QDate> reviewDate(const QString& year, const QString& month, const QString& day, const QDate& today) {
    // Each field is cut to 4, 2 and 2 characters and joined with slashes; no time part is allowed.
    return parseSlashDate(year.left(4) + QLatin1Char('/') + month.left(2) + QLatin1Char('/') + day.left(2), today,
                          false);
}

std::optional<QDate> parseSlashDate(const QString& text, const QDate& today, bool allowTime) {
    int pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && text[pos] == QLatin1Char(' ')) ++pos;
    };
    const auto number = [&](int maxDigits) -> std::optional<std::pair<int, int>> {
        skipBlanks();
        const int start = pos;
        while (pos < text.size() && isDigit(text[pos]) && pos - start < maxDigits) ++pos;
        // No digit at all, or a digit left over after maxDigits, refuses the number, so
        // "12345/1/1" fails at the year.
        if (pos == start || (pos < text.size() && isDigit(text[pos]))) return std::nullopt;
        return std::make_pair(text.mid(start, pos - start).toInt(), pos - start);
    };
    const auto separator = [&](QChar sep) {
        skipBlanks();
        if (pos >= text.size() || text[pos] != sep) return false;
        ++pos;
        return true;
    };
    const auto year = number(4);
    if (!year || !separator(QLatin1Char('/'))) return std::nullopt;
    const auto month = number(2);
    if (!month || !separator(QLatin1Char('/'))) return std::nullopt;
    const auto day = number(2);
    if (!day) return std::nullopt;
    int y = year->first;
    // A year of one or two digits gets today's century: 7 becomes 2007 in any year from 2000 to
    // 2099. A three- or four-digit year is taken as written.
    if (year->second <= 2) y += today.year() / 100 * 100;
    const QDate date(y, month->first, day->first);
    if (!date.isValid() || y < 1) return std::nullopt;
    skipBlanks();
    // The time is read only when allowed, as hh:mm or hh:mm:ss with blanks allowed; without
    // allowTime any text after the day is refused below.
    if (pos < text.size() && allowTime) {
        const auto hour = number(2);
        if (!hour || !separator(QLatin1Char(':'))) return std::nullopt;
        const auto minute = number(2);
        if (!minute) return std::nullopt;
        int second = 0;
        skipBlanks();
        if (pos < text.size()) {
            if (!separator(QLatin1Char(':'))) return std::nullopt;
            const auto s = number(2);
            if (!s) return std::nullopt;
            second = s->first;
        }
        if (hour->first > 23 || minute->first > 59 || second > 59) return std::nullopt;
        skipBlanks();
    }
    if (pos < text.size()) return std::nullopt;
    return date;
}

CheckContext currentContext() {
    // Without a data module the texts stay empty, so buyerIdIsOwn fails for any non-empty id;
    // today is set in both cases.
    CheckContext context;
    if (DataModule1) {
        context.curNsdjh = DataModule1->CurNsdjh;
        context.curQymc = DataModule1->CurQymc;
        context.regionCode = DataModule1->RegionCode;
        context.programFolder = DataModule1->AppPath;
    }
    context.today = Clock::today();
    return context;
}

std::optional<QString> SqlCheckDigitTables::charValueText(QChar c) const {
    // COLLATE NOCASE makes a lower-case letter find the same row as its capital.
    return textOf(m_db.scalar(QStringLiteral("SELECT name FROM charinfo WHERE id = ? COLLATE NOCASE"), {QString(c)}));
}

std::optional<QString> SqlCheckDigitTables::weightText(int position) const {
    return textOf(m_db.scalar(QStringLiteral("SELECT name FROM jiaquan WHERE id = ?"), {QString::number(position)}));
}

const CheckDigitTables& dataModuleTables() {
    // Holds no state; every lookup goes to whatever region database is open at the time of the
    // call.
    static const DataModuleTables tables;
    return tables;
}

CheckOutcome checkData(Profile profile, const InvoiceFields& fields, const CheckContext& context,
                       const CheckDigitTables& tables, int& sellerIdFailCount) {
    return Checker(profile, fields, context, tables, sellerIdFailCount).run();
}

CheckOutcome checkSellerId(Profile profile, const QString& sellerId, const CheckDigitTables& tables,
                           int& sellerIdFailCount) {
    CheckOutcome stopped;
    stopped.passed = false;
    stopped.focus = Field::SellerId;

    // Only correction and import check the length here, using the four lengths of validOrgLength,
    // with a different caption and icon each.
    if ((profile == Profile::Correction || profile == Profile::Import) && !validOrgLength(byteLength(sellerId))) {
        const QString text = QStringLiteral("销方登记号位数不正确，正确为15位，17位，18位或者20位");
        if (profile == Profile::Correction) {
            show(kCheckCaption, text, MsgIcon::None);
        } else {
            show(kManualCaption, text, MsgIcon::Error);
        }
        return stopped;
    }

    const SellerIdVerdict verdict = sellerIdCheckCharacter(sellerId, tables);
    using Kind = SellerIdVerdict::Kind;
    switch (verdict.kind) {
        case Kind::Match:
            return CheckOutcome::pass();
        case Kind::TooShort:
            show(kCheckCaption, QStringLiteral("销方登记号不足15位"), MsgIcon::Error);
            return stopped;
        // A region database without the row or with a broken value cannot check any id: say so
        // plainly instead of failing on a conversion.
        case Kind::MissingChar:
            show(kCheckCaption,
                 QStringLiteral("字符信息表（charinfo）中没有字符“%1”，无法校验销方登记号").arg(verdict.character),
                 MsgIcon::Error);
            return stopped;
        case Kind::BadCharValue:
            show(kCheckCaption,
                 QStringLiteral("字符信息表（charinfo）中字符“%1”的值“%2”不是整数，无法校验销方登记号")
                     .arg(verdict.character)
                     .arg(verdict.valueText),
                 MsgIcon::Error);
            return stopped;
        case Kind::MissingWeight:
            show(kCheckCaption,
                 QStringLiteral("加权信息表（jiaquan）中没有第%1位的权值，无法校验销方登记号").arg(verdict.position),
                 MsgIcon::Error);
            return stopped;
        case Kind::BadWeightValue:
            show(kCheckCaption,
                 QStringLiteral("加权信息表（jiaquan）中第%1位的权值“%2”不是整数，无法校验销方登记号")
                     .arg(verdict.position)
                     .arg(verdict.valueText),
                 MsgIcon::Error);
            return stopped;
        case Kind::Mismatch:
            break;
    }

    // The first mismatch counted by the caller refuses outright and raises the counter; every
    // later one asks, and Yes passes. The counter is never reset here.
    if (sellerIdFailCount == 0) {
        show(kScanCaption, QStringLiteral("销方登记号有错"), MsgIcon::Error);
        ++sellerIdFailCount;
        return stopped;
    }
    if (show(kScanCaption, QStringLiteral("销方登记号可能有错,是否入库"), MsgIcon::Question, MsgButtons::YesNo) ==
        MsgAnswer::Yes) {
        return CheckOutcome::pass();
    }
    return stopped;
}

SellerIdVerdict sellerIdCheckCharacter(const QString& sellerId, const CheckDigitTables& tables) {
    using Kind = SellerIdVerdict::Kind;
    // Counts QChars, not GBK bytes.
    if (sellerId.size() < 15) return {Kind::TooShort, {}, 0, {}};
    // The organisation code is the id's characters 7 to 15 whatever the id's length.
    const QString code = sellerId.mid(6, 9);

    const auto charValue = [&](QChar c, SellerIdVerdict& failure) -> std::optional<int> {
        const std::optional<QString> text = tables.charValueText(c);
        bool present = false;
        const std::optional<int> value = integerValue(text, &present);
        if (!value) failure = {present ? Kind::BadCharValue : Kind::MissingChar, c, 0, text.value_or(QString())};
        return value;
    };

    SellerIdVerdict failure;
    int sum = 0;
    // The first eight characters of the code are weighted by jiaquan weights 1 to 8, and any
    // missing or bad row ends with that row's verdict.
    for (int i = 1; i <= 8; ++i) {
        const std::optional<int> value = charValue(code[i - 1], failure);
        if (!value) return failure;
        const std::optional<QString> weightText = tables.weightText(i);
        bool present = false;
        const std::optional<int> weight = integerValue(weightText, &present);
        if (!weight) {
            return {present ? Kind::BadWeightValue : Kind::MissingWeight, {}, i, weightText.value_or(QString())};
        }
        sum += *value * *weight;
    }
    // The remainder is brought into 0 to 10 even for a negative sum. A sum of 100 gives r = 1,
    // which needs 'X'. A sum of 97 gives r = 9, so the ninth character's charinfo value must be 2.
    const int r = ((sum % 11) + 11) % 11;
    const QChar check = code[8];
    bool matches = false;
    if (r == 1) {
        matches = check == QLatin1Char('X');
    } else if (r == 0) {
        matches = check == QLatin1Char('0');
    } else {
        const std::optional<int> value = charValue(check, failure);
        if (!value) return failure;
        matches = *value == 11 - r;
    }
    return {matches ? Kind::Match : Kind::Mismatch, {}, 0, {}};
}

int cipherSymbolValue(QChar c) {
    // Sixteen symbols map to 0 to 15, one hex digit each; any other character gives -1.
    if (isDigit(c)) return c.unicode() - '0';
    switch (c.unicode()) {
        case '+':
            return 10;
        case '-':
            return 11;
        case '*':
            return 12;
        case '/':
            return 13;
        case '<':
            return 14;
        case '>':
            return 15;
        default:
            return -1;
    }
}

bool cipherChecksumMatches(const QString& joinedCipher) {
    // Symbols are paired into bytes and an odd last symbol is ignored; fewer than two symbols
    // never match.
    const int bytes = joinedCipher.size() / 2;
    if (bytes < 1) return false;
    int sum = 0;
    int last = 0;
    for (int i = 0; i < bytes; ++i) {
        const int high = cipherSymbolValue(joinedCipher[2 * i]);
        const int low = cipherSymbolValue(joinedCipher[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        const int byte = high * 16 + low;
        if (i + 1 < bytes) {
            sum = (sum + byte) % 256;
        } else {
            last = byte;
        }
    }
    // The sum modulo 256 of every byte but the last must equal the last byte. "010203" gives bytes
    // 1, 2 and 3, and 1 + 2 = 3 matches. A single byte matches only when it is 0.
    return sum == last;
}

void ensureDateErrorLog(const QString& programFolder) {
    const QString path = pathutil::childPath(programFolder, QStringLiteral("error.txt"));
    // An existing error.txt is never truncated; the open only creates an empty file.
    if (path.isEmpty() || QFile::exists(path)) return;
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly);
}

void logDateError(const QString& programFolder, const QDate& today, const QString& year, const QString& month,
                  const QString& day) {
    const QString path = pathutil::childPath(programFolder, QStringLiteral("error.txt"));
    if (path.isEmpty()) return;
    // When error.txt is missing it is only created, and this call writes no line; lines are
    // appended from the next failure on.
    if (!QFile::exists(path)) {
        ensureDateErrorLog(programFolder);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // Today as yyyy/MM/dd, then the year, month and day texts as typed and not truncated, written
    // in GBK and ending in LF.
    const QString line = today.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') + year + QLatin1Char('/') +
                         month + QLatin1Char('/') + day + QLatin1Char('\n');
    file.write(gbk::encode(line));
}

}  // namespace invoicecheck
