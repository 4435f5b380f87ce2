// The invoice checks of the four windows that write invoices: the order of the rules, what the
// operator is told, where the focus goes, and the arithmetic of the check character, the cipher
// checksum and the amount, tax and rate tolerances.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>

#include "clock.h"
#include "connection.h"
#include "invoicevalidation.h"
#include "scriptedmessageservice.h"
#include "testprogramfolder.h"

using namespace invoicecheck;

namespace invoicecheck {
// Field names in failure messages.
void PrintTo(Field field, std::ostream* os) {
    // The 18 names are picked by the enumerator's integer value, so the array has to list them in
    // the order the Field enumerators are declared. A value outside those 18 would index past the
    // array.
    static const char* const names[] = {"None",    "Code",    "Number",        "PrintCode", "PrintNumber", "Date",
                                        "Year",    "BuyerId", "BuyerName",     "SellerId",  "Cipher1",     "Cipher2",
                                        "Cipher3", "Cipher4", "BarcodeCipher", "Amount",    "Tax",         "Rate"};
    *os << names[static_cast<int>(field)];
}
}  // namespace invoicecheck

namespace {

// Every date in the tests is counted from this day. For example, a date 181 days before it falls
// on 2025-09-15, which trips the half-year question. SetUp hands this day to both the clock and
// the context.
const QDate kToday(2026, 3, 15);
// The enterprise's own registration number. The review window refuses a buyer id that differs from
// it, so validInvoice uses it as the buyer id.
const QString kOwnId = QStringLiteral("110108765432101");
const QString kOwnName = QStringLiteral("北京东方商贸有限公司");
// Organisation code 12345678 with its check character 8.
const QString kSellerId = QStringLiteral("110101123456788");
// Caption of almost every check message. Only the check-character messages and a few date and
// length messages use another caption.
const QString kCheckCaption = QStringLiteral("数据校验");
// Caption the seller-id check-character messages carry in every window.
const QString kScanCaption = QStringLiteral("扫描识别");

// The region database's character values and position weights, with rows that a test can drop
// or spoil.
class GbTables : public CheckDigitTables {
public:
    // Digits map to their own values, A to Z map to 10 to 35, and positions 1 to 8 map to the
    // weights. All values are kept as text, so a test can plant a missing row or a non-integer
    // value to reach the table errors.
    GbTables() {
        for (int i = 0; i < 10; ++i) chars.insert(QChar('0' + i), QString::number(i));
        for (int i = 0; i < 26; ++i) chars.insert(QChar('A' + i), QString::number(10 + i));
        const int weight[] = {3, 7, 9, 10, 5, 8, 4, 2};
        for (int i = 0; i < 8; ++i) weights.insert(i + 1, QString::number(weight[i]));
    }
    // The character is upper-cased before the lookup, so a lower-case letter finds its capital's
    // value. A missing row comes back as nullopt, not as a default.
    std::optional<QString> charValueText(QChar c) const override {
        const auto it = chars.find(c.toUpper());
        return it == chars.end() ? std::nullopt : std::optional<QString>(*it);
    }
    // Positions are 1-based, matching the keys the constructor inserts. A missing position comes
    // back as nullopt.
    std::optional<QString> weightText(int position) const override {
        const auto it = weights.find(position);
        return it == weights.end() ? std::nullopt : std::optional<QString>(*it);
    }
    QMap<QChar, QString> chars;
    QMap<int, QString> weights;
};

// Four cipher lines of the given lengths whose joined text carries a correct checksum.
std::array<QString, 4> cipherLines(std::array<int, 4> lengths) {
    // A symbol's index in this string is its value, so each byte becomes two symbols: its high
    // nibble, then its low nibble. For example, 0xAB is written "+-".
    static const QString symbols = QStringLiteral("0123456789+-*/<>");
    const int total = lengths[0] + lengths[1] + lengths[2] + lengths[3];
    // Two symbols make one byte, so 4 × 28 = 112 symbols give 56 bytes. An odd total leaves one
    // symbol over, which the loop does not write.
    const int bytes = total / 2;
    QString joined;
    int sum = 0;
    for (int i = 0; i < bytes; ++i) {
        // Every byte but the last is a fixed pattern (11, 48, 85, … for i = 0, 1, 2). The last
        // byte is the running sum of the others modulo 256, which is exactly what the checksum
        // expects.
        const int byte = i + 1 < bytes ? (i * 37 + 11) % 256 : sum;
        // The sum stops before the last byte, so the last byte holds the sum instead of adding to
        // it.
        if (i + 1 < bytes) sum = (sum + byte) % 256;
        joined += symbols[byte / 16];
        joined += symbols[byte % 16];
    }
    // The unpaired last symbol for an odd total. The checksum ignores it, so any valid symbol
    // would do.
    if (total % 2) joined += QLatin1Char('7');
    std::array<QString, 4> lines;
    int at = 0;
    // The joined text is cut into lines in order. The lengths add up to the joined length, so
    // nothing is lost and the last line ends on the checksum symbols.
    for (int i = 0; i < 4; ++i) {
        lines[i] = joined.mid(at, lengths[i]);
        at += lengths[i];
    }
    return lines;
}

// Each window keeps the issue date in its own field. The review window uses three texts, manual
// entry and import use one text with slashes, and correction uses a picker date. A fault planted
// here only shows up in the window the profile names.
void setIssueDate(Profile profile, InvoiceFields& f, const QDate& date) {
    switch (profile) {
        case Profile::Review:
            f.year = date.toString(QStringLiteral("yyyy"));
            f.month = date.toString(QStringLiteral("MM"));
            f.day = date.toString(QStringLiteral("dd"));
            break;
        case Profile::Manual:
        case Profile::Import:
            f.dateText = date.toString(QStringLiteral("yyyy/MM/dd"));
            break;
        case Profile::Correction:
            f.pickerDate = date;
            break;
    }
}

// An invoice every window accepts without a word.
InvoiceFields validInvoice(Profile profile) {
    // The code's characters 4 and 5 are "26", the current year. The printed code and number copy
    // the real ones, so the region-2 comparison passes. 170.00 is exactly 17% of 1000.00, and the
    // date lies 5 days back, well inside 180.
    InvoiceFields f;
    f.code = QStringLiteral("1100261130");
    f.number = QStringLiteral("12345678");
    f.printCode = f.code;
    f.printNumber = f.number;
    f.buyerId = kOwnId;
    f.buyerName = kOwnName;
    f.sellerId = kSellerId;
    // Four 28-symbol lines make 56 bytes whose last byte is a correct sum, so the windows that
    // check it stay silent.
    f.cipher = cipherLines({28, 28, 28, 28});
    f.amount = QStringLiteral("1000.00");
    f.tax = QStringLiteral("170.00");
    f.rateText = QStringLiteral("17");
    setIssueDate(profile, f, kToday.addDays(-5));
    return f;
}

// Labels for SCOPED_TRACE, so a failure names the window it happened in.
const char* profileName(Profile p) {
    switch (p) {
        case Profile::Review:
            return "review";
        case Profile::Manual:
            return "manual";
        case Profile::Correction:
            return "correction";
        case Profile::Import:
            return "import";
    }
    return "?";
}

// The four windows in the order the loops below visit them.
const Profile kAllProfiles[] = {Profile::Review, Profile::Manual, Profile::Correction, Profile::Import};

class ValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed so that any reading of the current time by the checks sees kToday.
        // TearDown resets it, so later tests read the real clock again.
        Clock::setFixed(QDateTime(kToday, QTime(10, 30)));
        context.curNsdjh = kOwnId;
        context.curQymc = kOwnName;
        // Region "0" leaves the printed code and number uncompared. Only region "2" compares them,
        // as PrintedCodeAndNumberAreComparedInRegionTwoOnly shows.
        context.regionCode = QStringLiteral("0");
        // The folder where the review window's date failures are appended to error.txt.
        context.programFolder = folder.path();
        context.today = kToday;
    }
    void TearDown() override { Clock::reset(); }

    // Each call starts from a fresh mismatch counter, so a repeated check-character mismatch is
    // always a first refusal here. TheSecondSellerIdMismatchInAWindowAsks keeps its own counter
    // instead.
    CheckOutcome check(Profile profile, const InvoiceFields& f) {
        int fails = 0;
        return checkData(profile, f, context, tables, fails);
    }

    // The one message shown, compared field by field.
    void expectOnlyMessage(const QString& caption, const QString& text, MsgIcon icon,
                           MsgButtons buttons = MsgButtons::Ok) {
        // ASSERT stops before first() is read on an empty list. On failure, every shown text is
        // printed joined, so surplus or missing messages are visible.
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join(QStringLiteral(" | ")).toStdString();
        const auto& shown = messages.shown().first();
        EXPECT_EQ(shown.caption, caption);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.icon, icon) << text.toStdString();
        EXPECT_EQ(shown.buttons, buttons) << text.toStdString();
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    GbTables tables;
    CheckContext context;
};

// One rule of a window's order: the fault that trips it and what the operator then sees.
struct Step {
    // Label for the trace, naming the rule under test.
    const char* rule;
    // Changes valid fields so that only this step's rule, or a later one, is broken.
    std::function<void(InvoiceFields&)> fault;
    QString text;
    Field focus;
    // Most rules show an error icon with the check caption and an OK button. A step states only
    // what differs.
    MsgIcon icon = MsgIcon::Error;
    QString caption = kCheckCaption;
    MsgButtons buttons = MsgButtons::Ok;
    // An empty highlight means no span is marked.
    Highlight highlight = {};
    // -1 expects no caret position to be set.
    int caret = -1;
    // Whether the window is asked to scroll its image to the date. Only the review window's date
    // rules set it.
    bool scroll = false;
};

// Every step's fault is planted together with the faults of all later steps; the window must still
// report this step's rule, which shows both the message and that the rule runs before the later
// ones. Questions are answered No.
void runOrder(ScriptedMessageService& messages, Profile profile, const std::vector<Step>& steps,
              const std::function<CheckOutcome(const InvoiceFields&)>& run) {
    // Step k gets its own fault plus the faults of every later step. If the window reported a
    // later rule, its order would be wrong.
    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(std::string(profileName(profile)) + " " + steps[k].rule);
        InvoiceFields f = validInvoice(profile);
        // Faults are applied from the last step down to k, so step k's change comes last. Where
        // two steps write the same field, step k wins: for example, "code length" overwrites the
        // year-27 code planted by "code year".
        for (size_t i = steps.size(); i-- > k;) steps[i].fault(f);
        messages.clear();
        // The answer is queued before the run, so a question answered No ends the check as a
        // failure, just like a refusal.
        if (steps[k].buttons == MsgButtons::YesNo) messages.answer(MsgAnswer::No);
        const CheckOutcome outcome = run(f);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.focus, steps[k].focus);
        EXPECT_EQ(outcome.highlight.field, steps[k].highlight.field);
        EXPECT_EQ(outcome.highlight.start, steps[k].highlight.start);
        EXPECT_EQ(outcome.highlight.length, steps[k].highlight.length);
        EXPECT_EQ(outcome.caret, steps[k].caret);
        EXPECT_EQ(outcome.scrollImageToDate, steps[k].scroll);
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join(QStringLiteral(" | ")).toStdString();
        const auto& shown = messages.shown().first();
        EXPECT_EQ(shown.caption, steps[k].caption);
        EXPECT_EQ(shown.text, steps[k].text);
        EXPECT_EQ(shown.icon, steps[k].icon);
        EXPECT_EQ(shown.buttons, steps[k].buttons);
    }
}

// The printed code is set along with the code, so a region-2 comparison never reports a mismatch
// the step did not mean to plant.
auto setCode(const char* code) {
    return [code](InvoiceFields& f) { f.code = f.printCode = QString::fromLatin1(code); };
}
auto setSeller(const char* id) {
    return [id](InvoiceFields& f) { f.sellerId = QString::fromLatin1(id); };
}
auto setAmount(const char* text) {
    return [text](InvoiceFields& f) { f.amount = QString::fromLatin1(text); };
}
auto setTax(const char* text) {
    return [text](InvoiceFields& f) { f.tax = QString::fromLatin1(text); };
}
// Cuts the line to the length, or pads it with '1'. For example, 28 symbols become 26. Padding
// with a valid symbol keeps the character rule quiet, so only the length rule trips.
auto setCipherLine(int line, int length) {
    return
        [line, length](InvoiceFields& f) { f.cipher[line] = f.cipher[line].left(length).leftJustified(length, '1'); };
}
// Sets the date in whichever field the profile reads, so one step text works for every window.
auto setDate(Profile profile, QDate date) {
    return [profile, date](InvoiceFields& f) { setIssueDate(profile, f, date); };
}

TEST_F(ValidationTest, ReviewWindowRunsItsRulesInOrder) {
    const Profile p = Profile::Review;
    // The review window checks the seller id and cipher line lengths before the code. Its two
    // questions, half a year and soft tolerance, are answered No, so they fail the check here.
    const std::vector<Step> steps = {
        {"seller id length", setSeller("1101011234567880"), "销方登记号位数不正确，正确为15位，17位或者20位",
         Field::SellerId},
        {"cipher line length", setCipherLine(2, 26), "第三行密文长度不正确，正确为21位或者27位或者28位",
         Field::Cipher3},
        {"code length", setCode("110026113"), "发票代码不足10位", Field::Code},
        {"code characters", setCode("110026113A"), "发票代码有无效字符", Field::Code},
        {"number length", [](InvoiceFields& f) { f.number = "1234567"; }, "发票号码不足8位", Field::Number},
        {"buyer id length", [](InvoiceFields& f) { f.buyerId = "11010876543210"; }, "纳税登记号不足15位",
         Field::BuyerId},
        {"own buyer id", [](InvoiceFields& f) { f.buyerId = "110108765432109"; },
         "购方纳税人登记号与企业纳税人登记号不符，请核对！", Field::BuyerId},
        {"seller id characters", setSeller("11010112345678a"), "销方登记号有无效字符", Field::SellerId},
        {"cipher characters",
         [](InvoiceFields& f) { f.cipher[3][27] = QLatin1Char('A'); },
         "第4行密文中有无效字符",
         Field::None,
         MsgIcon::Error,
         kCheckCaption,
         MsgButtons::Ok,
         {Field::Cipher4, 27, 1}},
        {"date",
         [](InvoiceFields& f) { f.month = "13"; },
         "日期错误,请对照图像更正日期",
         Field::Year,
         MsgIcon::Error,
         kCheckCaption,
         MsgButtons::Ok,
         {},
         -1,
         true},
        {"half a year",
         setDate(p, kToday.addDays(-181)),
         "开票日期已过180天有效期，是否入库",
         Field::Year,
         MsgIcon::Information,
         kCheckCaption,
         MsgButtons::YesNo,
         {},
         -1,
         true},
        {"future date",
         setDate(p, kToday.addDays(1)),
         "开票日期超过当前日期，请核对",
         Field::Year,
         MsgIcon::Error,
         kCheckCaption,
         MsgButtons::Ok,
         {},
         -1,
         true},
        {"check character", setSeller("110101123456789"), "销方登记号有错", Field::SellerId, MsgIcon::Error,
         kScanCaption},
        {"code year",
         setCode("1100271130"),
         "发票代码日期大于当前日期",
         Field::Code,
         MsgIcon::Error,
         kCheckCaption,
         MsgButtons::Ok,
         {Field::Code, 4, 2}},
        {"amount present", setAmount(""), "金额不能为空", Field::Amount},
        {"amount characters", setAmount("1,000.00"), "金额有无效字符", Field::Amount},
        {"tax present", setTax(""), "税额不能为空", Field::Tax},
        {"tax characters", setTax("170,00"), "税额有无效字符", Field::Tax},
        {"amount number", setAmount("1000-"), "金额无效", Field::Amount},
        {"tax number", setTax("170..0"), "税额无效", Field::Tax},
        {"tax zero", setTax("0.00"), "税额为0", Field::Tax},
        {"hard tolerance", setTax("170.11"), "金额、税额与税率不匹配", Field::Amount},
        {"soft tolerance", setTax("170.04"), "金额、税额与税率可能不匹配,是否继续", Field::Amount, MsgIcon::Error,
         kCheckCaption, MsgButtons::YesNo},
    };
    // Each step is run against a fresh valid invoice with its own and later faults planted.
    runOrder(messages, p, steps, [&](const InvoiceFields& f) { return check(p, f); });
}

TEST_F(ValidationTest, ManualEntryRunsItsRulesInOrder) {
    const Profile p = Profile::Manual;
    // Region "2" turns on the printed code and number comparisons, which sit third and fourth in
    // this window's order.
    context.regionCode = QStringLiteral("2");
    // Manual entry takes a bare "0" for an empty amount or tax. That is why its "present" steps
    // plant "0" rather than an empty text.
    const std::vector<Step> steps = {
        {"seller id length", setSeller("1101011234567880"), "销方登记号位数不正确，正确为15位，17位或者20位",
         Field::SellerId},
        {"cipher line length", setCipherLine(0, 20), "第一行密文长度不正确，正确为21位或者27位或者28位",
         Field::Cipher1},
        {"printed code", [](InvoiceFields& f) { f.printCode = "1100261131"; }, "打印发票代码与发票代码不相等",
         Field::Code},
        {"printed number", [](InvoiceFields& f) { f.printNumber = "12345679"; }, "打印发票号码与发票号码不相等",
         Field::Number},
        {"code length", setCode("110026113"), "发票代码不足10位", Field::Code},
        {"number length", [](InvoiceFields& f) { f.number = f.printNumber = "1234567"; }, "印刷发票号码不足8位",
         Field::Number},
        {"check character", setSeller("110101123456789"), "销方登记号有错", Field::SellerId, MsgIcon::Error,
         kScanCaption},
        {"date", [](InvoiceFields& f) { f.dateText = "2026/13/05"; }, "日期错误", Field::Date, MsgIcon::Error,
         QStringLiteral("手动录入")},
        {"future date", setDate(p, kToday.addDays(1)), "开票日期超过当前日期，请核对", Field::Date},
        {"code year", setCode("1100271130"), "发票代码日期大于当前日期", Field::Code},
        {"computer printed", setCode("1100261131"), "这张票不是电脑发票", Field::Code},
        {"amount present", setAmount("0"), "金额不能为空", Field::Amount},
        {"tax present", setTax("0"), "税额不能为空", Field::Tax},
        {"amount number", setAmount("1000.005"), "金额最多只能有两位小数", Field::Amount},
        {"tax number", setTax("abc"), "税额无效", Field::Tax},
        {"tax zero", setTax("0.00"), "税额为0", Field::Tax},
        {"hard tolerance", setTax("170.11"), "金额、税额与税率不匹配", Field::Amount},
        {"soft tolerance", setTax("170.04"), "金额、税额与税率可能不匹配,是否继续", Field::Amount, MsgIcon::Error,
         kCheckCaption, MsgButtons::YesNo},
    };
    // Runs the manual-entry steps in order.
    runOrder(messages, p, steps, [&](const InvoiceFields& f) { return check(p, f); });
}

TEST_F(ValidationTest, CorrectionWindowRunsItsRulesInOrderMostlyWithoutIcons) {
    const Profile p = Profile::Correction;
    // Most correction messages carry no icon. Only the check character, the number parses and the
    // soft tolerance show an error icon.
    const MsgIcon none = MsgIcon::None;
    // The correction window checks code and number lengths first and the cipher lines after the
    // seller id. On "computer printed" it also places the caret at 10, the code's full length.
    const std::vector<Step> steps = {
        {"code length", setCode("110026113"), "发票代码不足10位", Field::Code, none},
        {"number length", [](InvoiceFields& f) { f.number = "1234567"; }, "发票号码不足8位", Field::Number, none},
        {"seller id minimum", setSeller("11010112345678"), "销方登记号不足15位", Field::SellerId, none},
        {"seller id length", setSeller("1101011234567880"), "销方登记号位数不正确，正确为15位，17位，18位或者20位",
         Field::SellerId, none},
        {"check character", setSeller("110101123456789"), "销方登记号有错", Field::SellerId, MsgIcon::Error,
         kScanCaption},
        {"cipher line length", setCipherLine(3, 22), "密文第四行位数不正确，正确为21位或者27位或者28位", Field::Cipher4,
         none},
        {"date", [](InvoiceFields& f) { f.pickerDate = QDate(); }, "日期错误", Field::Date, none, applicationTitle()},
        {"future date", setDate(p, kToday.addDays(1)), "开票日期超过当前日期，请核对", Field::Date, none},
        {"region", setSeller("120101123456788"), "销方纳税人识别号与发票代码的地区代码不匹配", Field::None, none},
        {"code year", setCode("1100271130"), "发票代码日期大于当前日期", Field::None, none},
        {"computer printed",
         setCode("1100261131"),
         "这张票不是电脑发票",
         Field::Code,
         none,
         kCheckCaption,
         MsgButtons::Ok,
         {},
         10},
        {"amount present", setAmount(""), "金额不能为空", Field::Amount, none},
        {"tax present", setTax(""), "税额不能为空", Field::Tax, none},
        {"amount number", setAmount("x"), "金额无效", Field::Amount, MsgIcon::Error},
        {"tax number", setTax("y"), "税额无效", Field::Tax, MsgIcon::Error},
        {"rate zero", [](InvoiceFields& f) { f.rateText = "0"; }, "税率为0", Field::Rate, none},
        {"tax zero", setTax("0"), "税额为0", Field::Tax, none},
        {"hard tolerance", setTax("170.11"), "金额、税额与税率不匹配", Field::Amount, none},
        {"soft tolerance", setTax("170.04"), "金额、税额与税率可能不匹配,是否继续", Field::Amount, MsgIcon::Error,
         kCheckCaption, MsgButtons::YesNo},
    };
    // Runs the correction steps in order.
    runOrder(messages, p, steps, [&](const InvoiceFields& f) { return check(p, f); });
}

TEST_F(ValidationTest, ImportConfirmationRunsItsRulesInOrder) {
    const Profile p = Profile::Import;
    // In the import window, the seller-id length message carries the manual-entry caption, and the
    // cipher line message names only 21 and 27.
    const std::vector<Step> steps = {
        {"code length", setCode("110026113"), "发票代码不足10位", Field::Code},
        {"number length", [](InvoiceFields& f) { f.number = "1234567"; }, "发票号码不足8位", Field::Number},
        {"seller id minimum", setSeller("11010112345678"), "销方登记号不足15位", Field::SellerId},
        {"seller id length", setSeller("1101011234567880"), "销方登记号位数不正确，正确为15位，17位，18位或者20位",
         Field::SellerId, MsgIcon::Error, QStringLiteral("手动录入")},
        {"check character", setSeller("110101123456789"), "销方登记号有错", Field::SellerId, MsgIcon::Error,
         kScanCaption},
        {"cipher line length", setCipherLine(1, 26), "密文第二行位数不正确，正确为21位或者27位", Field::Cipher2},
        {"date", [](InvoiceFields& f) { f.dateText = "2026/03/  "; }, "日期错误", Field::Date},
        {"future date", setDate(p, kToday.addDays(1)), "开票日期超过当前日期，请核对", Field::Date},
        {"region", setSeller("120101123456788"), "销方纳税人识别号与发票代码的地区代码不匹配", Field::Code},
        {"code year", setCode("1100271130"), "发票代码日期大于当前日期", Field::Code},
        {"computer printed",
         setCode("1100261131"),
         "这张票不是电脑发票",
         Field::Code,
         MsgIcon::Error,
         kCheckCaption,
         MsgButtons::Ok,
         {},
         10},
        {"amount present", setAmount(""), "金额不能为空", Field::Amount},
        {"tax present", setTax(""), "税额不能为空", Field::Tax},
        {"amount number", setAmount("1 000"), "金额无效", Field::Amount},
        {"tax number", setTax("17%"), "税额无效", Field::Tax},
        {"tax zero", setTax("0"), "税额为0", Field::Tax},
        {"hard tolerance", setTax("170.11"), "金额、税额与税率不匹配", Field::Amount},
        {"soft tolerance", setTax("170.04"), "金额、税额与税率可能不匹配,是否继续", Field::Amount, MsgIcon::Error,
         kCheckCaption, MsgButtons::YesNo},
    };
    // Runs the import steps in order.
    runOrder(messages, p, steps, [&](const InvoiceFields& f) { return check(p, f); });
}

TEST_F(ValidationTest, AValidInvoicePassesSilentlyInEveryWindow) {
    for (Profile p : kAllProfiles) {
        SCOPED_TRACE(profileName(p));
        messages.clear();
        // Passing with no message shows that validInvoice trips no rule and no question in any
        // window.
        EXPECT_TRUE(check(p, validInvoice(p)).passed);
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(ValidationTest, ReviewChecksTheBuyerIdCharactersAndTheBarcodeCipher) {
    struct Case {
        const char* name;
        std::function<void(InvoiceFields&, CheckContext&)> change;
        QString text;  // empty: passes
        Field focus;
    };
    // Exactly the 780 symbols the barcode rule asks for.
    const QString barcode = QString(780, QLatin1Char('5'));
    const std::vector<Case> cases = {
        // The enterprise's own id is compared first, so only an own id with a bad character gets here.
        {"buyer id with a lower-case letter",
         [](InvoiceFields& f, CheckContext& c) { f.buyerId = c.curNsdjh = "11010876543210a"; }, "纳税登记号有无效字符",
         Field::BuyerId},
        {"barcode of 780 with blanks around",
         [&](InvoiceFields& f, CheckContext&) {
             // With the typed lines emptied, the case still passes, so in barcode mode the four
             // lines are not length-checked.
             f.barcodeMode = true;
             f.cipher = {};
             // Blanks before and a newline after do not count toward the 780.
             f.barcodeCipher = "  " + barcode + "\n";
         },
         "", Field::None},
        {"barcode of 779",
         [&](InvoiceFields& f, CheckContext&) {
             f.barcodeMode = true;
             f.cipher = {};
             // One symbol short of 780.
             f.barcodeCipher = barcode.left(779);
         },
         "密文长度不正确，正确为780位,请尝试重新扫描！", Field::None},
        {"barcode with another buyer name",
         [&](InvoiceFields& f, CheckContext&) {
             // The generated lines are kept here, so only the buyer name can fail.
             f.barcodeMode = true;
             f.barcodeCipher = barcode;
             // A single trailing space is enough to make the name differ from the enterprise's.
             f.buyerName = kOwnName + " ";
         },
         "购方纳税人名称与企业纳税人名称不符，请核对！", Field::BuyerName},
        {"buyer name is not compared outside barcode mode",
         [](InvoiceFields& f, CheckContext&) { f.buyerName = "别的公司"; }, "", Field::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceFields f = validInvoice(Profile::Review);
        // The first case also changes the enterprise's own id. The context is restored after each
        // run, so later cases compare against kOwnId again.
        CheckContext saved = context;
        c.change(f, context);
        messages.clear();
        const CheckOutcome outcome = check(Profile::Review, f);
        context = saved;
        // An empty expected text means the case must pass silently.
        EXPECT_EQ(outcome.passed, c.text.isEmpty());
        if (c.text.isEmpty()) {
            EXPECT_TRUE(messages.shown().isEmpty());
        } else {
            expectOnlyMessage(kCheckCaption, c.text, MsgIcon::Error);
            EXPECT_EQ(outcome.focus, c.focus);
        }
    }
}

TEST_F(ValidationTest, SellerIdLengthsAndTheOrganisationCodeInside) {
    struct Case {
        Profile profile;
        const char* id;
        QString text;  // empty: passes
    };
    const QString reviewLength = QStringLiteral("销方登记号位数不正确，正确为15位，17位或者20位");
    const QString correctionLength = QStringLiteral("销方登记号位数不正确，正确为15位，17位，18位或者20位");
    const std::vector<Case> cases = {
        // 18 passes although the review's message names only 15, 17 and 20.
        {Profile::Review, "110101123456788ABC", ""},
        {Profile::Review, "110101123456788AB", ""},
        {Profile::Review, "110101123456788ABCDE", ""},
        {Profile::Review, "1101011234567880", reviewLength},
        {Profile::Review, "110101123456788ABCD", reviewLength},
        {Profile::Manual, "110101123456788ABC", ""},
        {Profile::Correction, "110101123456788ABC", ""},
        {Profile::Correction, "110101123456788ABCD", correctionLength},
        {Profile::Import, "110101123456788ABC", ""},
        // Whatever the length, the check character is the 15th: an 18-character id with a wrong one
        // passes the length rule and fails the check character.
        {Profile::Review, "110101123456789ABC", "销方登记号有错"},
        {Profile::Correction, "110101123456789ABCDE", "销方登记号有错"},
    };
    // Only the seller id changes, so any message must come from its length or check-character
    // rule.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(profileName(c.profile)) + " " + c.id);
        InvoiceFields f = validInvoice(c.profile);
        f.sellerId = QString::fromLatin1(c.id);
        messages.clear();
        const CheckOutcome outcome = check(c.profile, f);
        EXPECT_EQ(outcome.passed, c.text.isEmpty());
        EXPECT_EQ(messages.texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text});
        // Every refusal here puts the focus on the seller id.
        EXPECT_EQ(outcome.focus, c.text.isEmpty() ? Field::None : Field::SellerId);
    }
}

TEST_F(ValidationTest, CipherLineLengthsAreTestedLineByLine) {
    struct Case {
        Profile profile;
        std::array<int, 4> lengths;
        QString text;  // empty: passes
        Field focus;
    };
    // Each window accepts 21, 27 and 28 per line, and the first line of a wrong length is the one
    // named.
    const std::vector<Case> cases = {
        // 97 symbols: the checksum leaves the last, unpaired one out and finds no fault.
        {Profile::Manual, {28, 21, 27, 21}, "", Field::None},
        {Profile::Manual, {21, 21, 21, 21}, "", Field::None},
        {Profile::Review, {28, 21, 27, 21}, "", Field::None},
        {Profile::Review, {28, 26, 28, 28}, "第二行密文长度不正确，正确为21位或者27位或者28位", Field::Cipher2},
        {Profile::Manual, {28, 28, 28, 29}, "第四行密文长度不正确，正确为21位或者27位或者28位", Field::Cipher4},
        // The import's message names 21 and 27 only; 28 passes all the same.
        {Profile::Import, {28, 28, 28, 28}, "", Field::None},
        {Profile::Import, {28, 26, 28, 28}, "密文第二行位数不正确，正确为21位或者27位", Field::Cipher2},
        {Profile::Correction, {0, 21, 21, 21}, "密文第一行位数不正确，正确为21位或者27位或者28位", Field::Cipher1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(profileName(c.profile)) + " " + std::to_string(c.lengths[0]) + "/" +
                     std::to_string(c.lengths[1]) + "/" + std::to_string(c.lengths[2]) + "/" +
                     std::to_string(c.lengths[3]));
        InvoiceFields f = validInvoice(c.profile);
        // The lines are built fresh, so each length set still carries a correct checksum and only
        // the length rule can fail.
        f.cipher = cipherLines(c.lengths);
        messages.clear();
        const CheckOutcome outcome = check(c.profile, f);
        EXPECT_EQ(outcome.passed, c.text.isEmpty());
        EXPECT_EQ(messages.texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text});
        EXPECT_EQ(outcome.focus, c.focus);
    }
}

TEST_F(ValidationTest, CipherCharactersNameTheLineAndMarkTheFirstBadSymbol) {
    InvoiceFields f = validInvoice(Profile::Review);
    f.cipher[1][5] = QLatin1Char('.');
    f.cipher[3][27] = QLatin1Char('#');
    const CheckOutcome outcome = check(Profile::Review, f);
    expectOnlyMessage(kCheckCaption, QStringLiteral("第2行密文中有无效字符"), MsgIcon::Error);
    EXPECT_EQ(outcome.highlight.field, Field::Cipher2);
    EXPECT_EQ(outcome.highlight.start, 5);
    EXPECT_EQ(outcome.highlight.length, 1);
    // The highlight marks the symbol, and no field takes the focus.
    EXPECT_EQ(outcome.focus, Field::None);
}

TEST_F(ValidationTest, ABrokenChecksumWarnsAndTheChecksGoOn) {
    struct Case {
        Profile profile;
        MsgIcon icon;
    };
    for (const Case& c : {Case{Profile::Manual, MsgIcon::Error}, Case{Profile::Correction, MsgIcon::None},
                          Case{Profile::Import, MsgIcon::Error}}) {
        SCOPED_TRACE(profileName(c.profile));
        InvoiceFields f = validInvoice(c.profile);
        f.cipher[3][27] = f.cipher[3][27] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        messages.clear();
        // A broken sum only warns: the check still passes, with the warning as its one message.
        EXPECT_TRUE(check(c.profile, f).passed);
        expectOnlyMessage(kCheckCaption, QStringLiteral("密文识别有误，请核对！"), c.icon);

        // The warning comes before the date rule and does not stop it.
        setIssueDate(c.profile, f, kToday.addDays(1));
        messages.clear();
        EXPECT_FALSE(check(c.profile, f).passed);
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("密文识别有误，请核对！"),
                                                 QStringLiteral("开票日期超过当前日期，请核对")}));
    }
    // The review window does not check the sum.
    InvoiceFields f = validInvoice(Profile::Review);
    // The same flipped symbol as above, now in the review window.
    f.cipher[3][27] = f.cipher[3][27] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    messages.clear();
    EXPECT_TRUE(check(Profile::Review, f).passed);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ValidationTest, ChecksumReadsTwoSymbolsAByte) {
    struct Case {
        const char* cipher;
        bool matches;
    };
    const Case cases[] = {
        {"010203", true},   // 1 + 2 = 3
        {"010204", false},  //
        {"0102037", true},  // the unpaired last symbol takes no part
        {"0102035", true},  //
        {"<><>/<", true},   // 0xEF + 0xEF = 0x1DE, modulo 256 0xDE
        {"<><>/>", false},  //
        {"+-*/0+", false},  // 0xAB + 0xCD = 0x178 -> 0x78, not 0x0A
        {"+-*/78", true},   //
        {"00", true},       // one byte: nothing before it sums to 0
        {"5", false},       // no byte at all
        {"", false},        //
        {"01a203", false},  // a character outside the alphabet
    };
    for (const Case& c : cases) {
        // The function is called directly on joined text, with no invoice or window involved.
        EXPECT_EQ(cipherChecksumMatches(QString::fromLatin1(c.cipher)), c.matches) << c.cipher;
    }
}

TEST_F(ValidationTest, SymbolValuesFollowTheCharacterCodeTable) {
    // The same values read another way: the symbol's character code modulo 16 indexes this table.
    const int table[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 14, 11, 15, 13};
    // Every symbol of the alphabet gets its value. For example, '<' has code 0x3C, and 60 modulo
    // 16 is 12, which indexes 14.
    for (const QChar c : QStringLiteral("0123456789<>+-*/")) {
        EXPECT_EQ(cipherSymbolValue(c), table[c.unicode() % 16]) << QString(c).toStdString();
    }
    // Any character outside the alphabet, including a blank, has the value -1.
    for (const QChar c : QStringLiteral("aA.,= #:;")) EXPECT_EQ(cipherSymbolValue(c), -1);
}

TEST_F(ValidationTest, IssueDateAgainstTodayAndHalfAYearBack) {
    // A fixed 180 days: exactly that far back passes without a question, one day more asks.
    InvoiceFields f = validInvoice(Profile::Review);
    // 180 days back is 2025-09-16, the last day accepted silently.
    setIssueDate(Profile::Review, f, kToday.addDays(-180));
    EXPECT_TRUE(check(Profile::Review, f).passed);
    EXPECT_TRUE(messages.shown().isEmpty());

    setIssueDate(Profile::Review, f, kToday.addDays(-181));
    // Yes is queued first, so the 181-day question lets the invoice pass.
    messages.answer(MsgAnswer::Yes);
    EXPECT_TRUE(check(Profile::Review, f).passed);
    expectOnlyMessage(kCheckCaption, QStringLiteral("开票日期已过180天有效期，是否入库"), MsgIcon::Information,
                      MsgButtons::YesNo);

    // Today passes everywhere, tomorrow is refused everywhere; only the review window asks about age.
    for (Profile p : kAllProfiles) {
        SCOPED_TRACE(profileName(p));
        InvoiceFields g = validInvoice(p);
        setIssueDate(p, g, kToday);
        // Messages are cleared only here. The list checked at the end gathers everything from
        // today, tomorrow and, outside review, 400 days back.
        messages.clear();
        EXPECT_TRUE(check(p, g).passed);
        setIssueDate(p, g, kToday.addDays(1));
        EXPECT_FALSE(check(p, g).passed);
        // 400 days back passes silently outside the review window, which shows that only review
        // asks about age.
        if (p != Profile::Review) {
            setIssueDate(p, g, kToday.addDays(-400));
            EXPECT_TRUE(check(p, g).passed);
        }
        // Today and an old date pass without a word, so the refusal of tomorrow is the only
        // message.
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("开票日期超过当前日期，请核对")});
    }
}

TEST_F(ValidationTest, DateTextsEachWindowAccepts) {
    struct Case {
        Profile profile;
        const char* text;
        bool passes;
    };
    // Manual entry wants exactly yyyy/MM/dd. Import also takes single-digit parts and a time of
    // day, but refuses an hour of 25 and a text with no separators.
    const Case cases[] = {
        {Profile::Manual, "2026/03/10", true},        {Profile::Manual, "    /  /  ", false},  // the empty mask
        {Profile::Manual, "2026/02/29", false},                                                // 2026 is no leap year
        {Profile::Manual, "2026-03-10", false},                                                // the separator is '/'
        {Profile::Import, "2026/03/10", true},        {Profile::Import, "2026/3/10 14:20:05", true},
        {Profile::Import, "2026/03/10 25:00", false}, {Profile::Import, "20260310", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(profileName(c.profile)) + " " + c.text);
        InvoiceFields f = validInvoice(c.profile);
        f.dateText = QString::fromLatin1(c.text);
        messages.clear();
        EXPECT_EQ(check(c.profile, f).passed, c.passes);
        // Only the presence of the date message is compared, since other messages are not part of
        // these cases.
        EXPECT_EQ(messages.texts().contains(QStringLiteral("日期错误")), !c.passes);
    }
    // The review window reads at most 4, 2 and 2 characters of its fields; single digits are fine.
    InvoiceFields f = validInvoice(Profile::Review);
    f.year = QStringLiteral("2026");
    f.month = QStringLiteral("3");
    f.day = QStringLiteral("1");
    messages.clear();
    EXPECT_TRUE(check(Profile::Review, f).passed);
    // A non-digit inside the two characters read makes the date invalid.
    f.day = QStringLiteral("1x");
    EXPECT_FALSE(check(Profile::Review, f).passed);
    // Each window reports the first rule that trips, so only the date message is expected.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("日期错误,请对照图像更正日期")});
}

TEST_F(ValidationTest, InvoiceCodeYearMayNotLieAheadOfToday) {
    for (Profile p : kAllProfiles) {
        SCOPED_TRACE(profileName(p));
        InvoiceFields f = validInvoice(p);
        // Characters 4 and 5 hold "26", the current year, which is accepted.
        f.code = f.printCode = QStringLiteral("1100261130");
        messages.clear();
        EXPECT_TRUE(check(p, f).passed);
        // "27" lies a year ahead of kToday and is refused in every window.
        f.code = f.printCode = QStringLiteral("1100271130");
        EXPECT_FALSE(check(p, f).passed);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("发票代码日期大于当前日期")});
    }
    // Where the code may hold anything, a year that is not a number is refused, not skipped.
    InvoiceFields f = validInvoice(Profile::Correction);
    // "AB" sits where the year is read. The correction window reports invalid characters instead
    // of skipping the comparison.
    f.code = QStringLiteral("1100AB1130");
    messages.clear();
    EXPECT_FALSE(check(Profile::Correction, f).passed);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("发票代码有无效字符")});
}

TEST_F(ValidationTest, AmountTaxAndRateTolerances) {
    struct Case {
        const char* amount;
        const char* tax;
        const char* rate;
        enum { Pass, Asks, Refused } result;
    };
    // The cases bear out two limits. Tax divided by the rate may lie at most 0.625 from the
    // amount: 80.05 / 0.08 = 1000.625 passes, 80.06 gives 1000.75 and is refused. A gap of up to 3
    // fen between tax and amount times rate passes, while 4 fen asks.
    const Case cases[] = {
        {"1000.00", "170.00", "17", Case::Pass},
        {"1000.00", "170.03", "17", Case::Pass},     // 3 fen off is not above 3.01
        {"1000.00", "169.97", "17", Case::Pass},     //
        {"1000.00", "170.04", "17", Case::Asks},     // 1000.235... is within 0.625, 4 fen is not
        {"1000.00", "170.11", "17", Case::Refused},  // 17011 / 17 - 1000 = 0.647...
        {"1000.00", "80.05", "8", Case::Asks},       // exactly 0.625 passes the hard limit
        {"1000.00", "80.06", "8", Case::Refused},    // 0.75
        {"-1000.00", "-170.00", "17", Case::Pass},   // a negative invoice
        {"-1000.00", "170.00", "17", Case::Refused},
        {"0.50", "0.03", "6", Case::Pass},        // 0.03 exactly
        {"1000", "170", "17", Case::Pass},        // no decimals at all
        {"1000.000", "170.0", "17", Case::Pass},  // trailing zeros are no third decimal
    };
    for (Profile p : kAllProfiles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(profileName(p)) + " " + c.amount + " " + c.tax + " at " + c.rate);
            InvoiceFields f = validInvoice(p);
            f.amount = QString::fromLatin1(c.amount);
            f.tax = QString::fromLatin1(c.tax);
            f.rateText = QString::fromLatin1(c.rate);
            messages.clear();
            // Yes is queued for questions, so an "Asks" case still passes and differs from a pass
            // only by its message.
            if (c.result == Case::Asks) messages.answer(MsgAnswer::Yes);
            const CheckOutcome outcome = check(p, f);
            EXPECT_EQ(outcome.passed, c.result != Case::Refused);
            // Pass shows nothing, Asks shows the soft text, and Refused shows the hard text.
            const QStringList expected = c.result == Case::Pass ? QStringList()
                                         : c.result == Case::Asks
                                             ? QStringList{QStringLiteral("金额、税额与税率可能不匹配,是否继续")}
                                             : QStringList{QStringLiteral("金额、税额与税率不匹配")};
            EXPECT_EQ(messages.texts(), expected);
        }
    }
}

TEST_F(ValidationTest, ZeroAmountsAndRates) {
    struct Case {
        Profile profile;
        const char* amount;
        const char* tax;
        const char* rate;
        QString text;
        Field focus;
    };
    // Every case fails, each with one message and its own focus.
    const std::vector<Case> cases = {
        // Manual entry takes a bare "0" for an empty field; "0.00" is a number, and a wrong one.
        {Profile::Manual, "0", "170.00", "17", "金额不能为空", Field::Amount},
        {Profile::Manual, "0.00", "170.00", "17", "金额、税额与税率不匹配", Field::Amount},
        {Profile::Manual, "1000.00", "0", "17", "税额不能为空", Field::Tax},
        {Profile::Manual, "1000.00", "0.00", "17", "税额为0", Field::Tax},
        {Profile::Review, "0", "170.00", "17", "金额、税额与税率不匹配", Field::Amount},
        {Profile::Review, "1000.00", "0", "17", "税额为0", Field::Tax},
        // Correction refuses a zero rate before anything divides by it.
        {Profile::Correction, "1000.00", "0", "0", "税率为0", Field::Rate},
        // The import has no rate field; a stored rate of 0 or none at all is refused as such.
        {Profile::Import, "1000.00", "170.00", "0", "税率为0", Field::None},
        {Profile::Import, "1000.00", "170.00", "", "税率无效", Field::None},
        {Profile::Review, "1000.00", "170.00", "abc", "税率无效", Field::Rate},
        {Profile::Correction, "1000.00", "170.00", "十七", "税率无效", Field::Rate},
        // A third decimal would be lost on storing.
        {Profile::Review, "1000.001", "170.00", "17", "金额最多只能有两位小数", Field::Amount},
        {Profile::Import, "1000.00", "170.005", "17", "税额最多只能有两位小数", Field::Tax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(profileName(c.profile)) + " " + c.amount + " " + c.tax + " at " + c.rate);
        InvoiceFields f = validInvoice(c.profile);
        f.amount = QString::fromLatin1(c.amount);
        f.tax = QString::fromLatin1(c.tax);
        // The rate is read as UTF-8 because one case holds Chinese numerals. The other fields are
        // plain ASCII.
        f.rateText = QString::fromUtf8(c.rate);
        messages.clear();
        const CheckOutcome outcome = check(c.profile, f);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(messages.texts(), QStringList{c.text});
        EXPECT_EQ(outcome.focus, c.focus);
    }
}

TEST_F(ValidationTest, TheSecondSellerIdMismatchInAWindowAsks) {
    for (Profile p : kAllProfiles) {
        SCOPED_TRACE(profileName(p));
        InvoiceFields f = validInvoice(p);
        // The check character here is 9 where 8 is expected.
        f.sellerId = QStringLiteral("110101123456789");
        int fails = 0;
        messages.clear();
        // The counter is kept across the three calls below, as one window would keep it.
        CheckOutcome outcome = checkData(p, f, context, tables, fails);
        EXPECT_FALSE(outcome.passed);
        // A first mismatch is counted and refused outright.
        EXPECT_EQ(fails, 1);
        expectOnlyMessage(kScanCaption, QStringLiteral("销方登记号有错"), MsgIcon::Error);

        messages.clear();
        messages.answer(MsgAnswer::No);
        // With the counter at 1, the same mismatch asks a question instead. Answering No still
        // fails the check.
        outcome = checkData(p, f, context, tables, fails);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.focus, Field::SellerId);
        expectOnlyMessage(kScanCaption, QStringLiteral("销方登记号可能有错,是否入库"), MsgIcon::Question,
                          MsgButtons::YesNo);

        messages.clear();
        messages.answer(MsgAnswer::Yes);
        // Yes lets the invoice through, and the counter stays at 1.
        EXPECT_TRUE(checkData(p, f, context, tables, fails).passed);
        EXPECT_EQ(fails, 1);

        // Another window starts again with a refusal.
        int otherWindow = 0;
        messages.clear();
        // The seller-id rule is called on its own, without the other rules of checkData.
        EXPECT_FALSE(checkSellerId(p, f.sellerId, tables, otherWindow).passed);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("销方登记号有错")});
    }
}

TEST_F(ValidationTest, ABrokenCheckTableIsReportedNotCounted) {
    struct Case {
        const char* name;
        std::function<void(GbTables&)> spoil;
        QString text;
    };
    const std::vector<Case> cases = {
        {"character missing", [](GbTables& t) { t.chars.remove('5'); },
         "字符信息表（charinfo）中没有字符“5”，无法校验销方登记号"},
        {"character value not a number", [](GbTables& t) { t.chars['3'] = "三"; },
         "字符信息表（charinfo）中字符“3”的值“三”不是整数，无法校验销方登记号"},
        {"weight missing", [](GbTables& t) { t.weights.remove(8); },
         "加权信息表（jiaquan）中没有第8位的权值，无法校验销方登记号"},
        {"weight not a number", [](GbTables& t) { t.weights[2] = "7.5"; },
         "加权信息表（jiaquan）中第2位的权值“7.5”不是整数，无法校验销方登记号"},
        // The check character itself is looked up too.
        {"check character missing", [](GbTables& t) { t.chars.remove('8'); },
         "字符信息表（charinfo）中没有字符“8”，无法校验销方登记号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case spoils a fresh table set, so each failure comes from a single spoiled row.
        GbTables broken;
        c.spoil(broken);
        int fails = 0;
        messages.clear();
        const CheckOutcome outcome = checkSellerId(Profile::Review, kSellerId, broken, fails);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.focus, Field::SellerId);
        // A table that cannot be read does not count as a mismatch, so a later mismatch still gets
        // a plain refusal.
        EXPECT_EQ(fails, 0);
        expectOnlyMessage(kCheckCaption, c.text, MsgIcon::Error);
    }
}

TEST_F(ValidationTest, CheckCharacterAgainstTheRegionDatabase) {
    Connection db(QStringLiteral("validation_region"));
    // The region database file is opened from the test folder. Its message is printed if opening
    // fails.
    ASSERT_TRUE(db.open(folder.file(QStringLiteral("mfcdou.dll")))) << db.lastError().toStdString();
    // Character values and weights are now read from the database instead of GbTables.
    SqlCheckDigitTables regionTables(db);
    using Kind = SellerIdVerdict::Kind;
    struct Case {
        const char* id;
        Kind kind;
    };
    // 87654321 weighs 24+49+54+50+20+24+8+2 = 231, remainder 0, so "0" is expected. 00000006
    // weighs 6·2 = 12, remainder 1, so "X". Letters count through their values: M = 22 and A = 10
    // give 244, remainder 2, so "9".
    const Case cases[] = {
        {"110101123456788", Kind::Match},      {"110101123456789", Kind::Mismatch},
        {"110101876543210", Kind::Match},                                         // remainder 0: "0"
        {"11010100000006X", Kind::Match},                                         // remainder 1: "X"
        {"11010100000006x", Kind::Mismatch},                                      // ... a capital X
        {"110101000000069", Kind::Mismatch},   {"110101MA1234569", Kind::Match},  // letters count 10 to 35
        {"110101ma1234569", Kind::Match},                                         // looked up without regard to case
        {"110101123456788ABCDE", Kind::Match},  // characters 7 to 15 whatever the length
        {"11010112345678", Kind::TooShort},    {"110101-23456788", Kind::MissingChar},
    };
    for (const Case& c : cases) {
        // Only the kind of the verdict is compared, not its details.
        EXPECT_EQ(sellerIdCheckCharacter(QString::fromLatin1(c.id), regionTables).kind, c.kind) << c.id;
    }
}

TEST_F(ValidationTest, PrintedCodeAndNumberAreComparedInRegionTwoOnly) {
    InvoiceFields f = validInvoice(Profile::Manual);
    f.printCode = QStringLiteral("9999999999");
    // An empty printed number passes in region 1, which shows that neither printed field is read
    // there.
    f.printNumber = QString();
    context.regionCode = QStringLiteral("1");
    EXPECT_TRUE(check(Profile::Manual, f).passed);
    EXPECT_TRUE(messages.shown().isEmpty());
    context.regionCode = QStringLiteral("2");
    // In region 2, the code comparison comes first and is the only message.
    const CheckOutcome outcome = check(Profile::Manual, f);
    EXPECT_EQ(outcome.focus, Field::Code);
    expectOnlyMessage(kCheckCaption, QStringLiteral("打印发票代码与发票代码不相等"), MsgIcon::Error);
}

TEST_F(ValidationTest, CorrectionWithoutARowStopsWithoutAWord) {
    // With no row to correct, even an empty set of fields stops the check.
    context.resultSetEmpty = true;
    const CheckOutcome outcome = check(Profile::Correction, InvoiceFields{});
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(outcome.focus, Field::None);
    // Nothing is shown, and no field takes the focus.
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ValidationTest, ReviewDateFailuresAreLoggedToErrorTxt) {
    const QString path = folder.file(QStringLiteral("error.txt"));
    // The file is removed so the test starts from the state where it does not exist.
    QFile::remove(path);
    InvoiceFields f = validInvoice(Profile::Review);
    f.year = QStringLiteral("2026");
    f.month = QStringLiteral("13");
    f.day = QStringLiteral("05");

    // A missing file is created empty; nothing is written the first time.
    EXPECT_FALSE(check(Profile::Review, f).passed);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // Then each failure appends today, a blank and the fields' full texts.
    f.year = QStringLiteral("20266");
    EXPECT_FALSE(check(Profile::Review, f).passed);
    f.day = QStringLiteral("5");
    EXPECT_FALSE(check(Profile::Review, f).passed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line is today in yyyy/MM/dd, a blank, then year, month and day joined by slashes.
    EXPECT_EQ(file.readAll(), QByteArray("2026/03/15 20266/13/05\n2026/03/15 20266/13/5\n"));
    // All three failures showed the message, including the first, which wrote nothing.
    EXPECT_EQ(messages.texts(), QStringList(3, QStringLiteral("日期错误,请对照图像更正日期")));

    // The other windows write nothing.
    InvoiceFields g = validInvoice(Profile::Manual);
    g.dateText = QStringLiteral("2026/13/05");
    EXPECT_FALSE(check(Profile::Manual, g).passed);
    // 45 bytes are the two review lines, 23 + 22 with their newlines. Manual entry's failure added
    // nothing.
    EXPECT_EQ(QFileInfo(path).size(), 45);
}

TEST_F(ValidationTest, ErrorTxtIsCreatedOnceAndNeverTruncated) {
    const QString path = folder.file(QStringLiteral("error.txt"));
    QFile::remove(path);
    // Creates the missing file with nothing in it.
    ensureDateErrorLog(folder.path());
    ASSERT_TRUE(QFile::exists(path));
    logDateError(folder.path(), kToday, QStringLiteral("2026"), QStringLiteral("02"), QStringLiteral("30"));
    // Calling it on an existing file keeps its contents.
    ensureDateErrorLog(folder.path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("2026/03/15 2026/02/30\n"));
    // A folder that cannot be written is no error.
    EXPECT_NO_THROW(logDateError(folder.file(QStringLiteral("no/such/folder")), kToday, "1", "2", "3"));
}

TEST_F(ValidationTest, StopUnlessPassedLetsTheWindowShowTheOutcomeThenAborts) {
    int applied = 0;
    // A passing outcome neither calls the window back nor throws.
    EXPECT_NO_THROW(stopUnlessPassed(CheckOutcome::pass(), [&](const CheckOutcome&) { ++applied; }));
    EXPECT_EQ(applied, 0);
    CheckOutcome stopped;
    stopped.passed = false;
    stopped.focus = Field::Tax;
    Field seen = Field::None;
    // A failing outcome is handed to the window first, then SilentAbort is thrown so the caller
    // stops.
    EXPECT_THROW(stopUnlessPassed(stopped, [&](const CheckOutcome& o) { seen = o.focus; }), SilentAbort);
    EXPECT_EQ(seen, Field::Tax);
}

}  // namespace
