#include "datamodulecouplings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <optional>

#include "cipherlines.h"
#include "datamodule.h"
#include "indexkey.h"
#include "money.h"
#include "windowlookup.h"

namespace {

const QColor differsColour(255, 0, 0);
const QColor equalColour(39, 64, 150);  // the windows' usual dark blue

template <typename W>
W* control(QWidget* window, const char* name) {
    return window->findChild<W*>(QLatin1String(name));
}

void setLabel(QWidget* window, const char* name, const QString& text) {
    if (auto* label = control<QLabel>(window, name)) label->setText(text);
}

void setLine(QWidget* window, const char* name, const QString& text) {
    if (auto* edit = control<QLineEdit>(window, name)) edit->setText(text);
}

void colour(QWidget* window, const char* name, bool equal) {
    auto* edit = control<QLineEdit>(window, name);
    if (!edit) return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, equal ? equalColour : differsColour);
    edit->setPalette(palette);
}

void colourAgainst(QWidget* window, const char* name, const QString& staged) {
    if (auto* edit = control<QLineEdit>(window, name)) colour(window, name, edit->text() == staged);
}

// An amount column's value in fen; none for a null.
std::optional<qint64> fenOf(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) return std::nullopt;
    return money::fenOfYuan(stored.toDouble());
}

}  // namespace

DataModuleCouplings::DataModuleCouplings(TDataModule1* dataModule) : QObject(dataModule), m_dm(dataModule) {
    connect(m_dm->dd_dktemp, &DataSet::afterScroll, this, &DataModuleCouplings::dd_dktempAfterScroll);
    connect(m_dm->dd_dkdatain, &DataSet::afterScroll, this, &DataModuleCouplings::dd_dkdatainAfterScroll);
}

void DataModuleCouplings::dd_dktempAfterScroll() {
    DataSet* invoices = m_dm->dd_dktemp;
    const QString sy = invoices->text(QStringLiteral("sy"));
    if (QWidget* query = findLiveWindow(QStringLiteral("frm_query"))) {
        setLabel(query, "lbl_year", indexkey::periodYear(sy));
        setLabel(query, "lbl_month", indexkey::periodMonth(sy));
        // The day label is hidden; it has always shown the volume's first two digits.
        setLabel(query, "lbl_day", indexkey::volume(sy).left(2));
        setLabel(query, "lbl_che", indexkey::volume(sy));
        setLabel(query, "lbl_page", indexkey::page(sy));
    }
    if (QWidget* correction = findLiveWindow(QStringLiteral("frm_edit"))) {
        const QStringList lines = cipherLinesByLength(invoices->text(QStringLiteral("mw")));
        const char* names[] = {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4"};
        for (int i = 0; i < 4; ++i) setLine(correction, names[i], lines[i]);
        if (auto* picker = control<QDateTimeEdit>(correction, "DTP1")) {
            // A row without a date shows the picker's lowest date, which the window shows as none,
            // not the date of the row shown before.
            const QDateTime kprq = invoices->value(QStringLiteral("kprq")).toDateTime();
            picker->setDateTime(kprq.isValid() ? kprq : picker->minimumDateTime());
        }
        if (auto* rates = control<QComboBox>(correction, "dbe_sl")) {
            const QString followed = money::followedRateItem(invoices->value(QStringLiteral("sl")).toDouble());
            const int item = followed.isEmpty() ? -1 : rates->findText(followed);
            if (item >= 0) rates->setCurrentIndex(item);
        }
    }
}

void DataModuleCouplings::dd_dkdatainAfterScroll() {
    QWidget* import = findLiveWindow(QStringLiteral("frm_DataIn"));
    if (!import) return;
    DataSet* staged = m_dm->dd_dkdatain;
    DataSet* stored = m_dm->dd_dktemp2;
    if (!stored->isActive()) stored->open();
    // A locate that finds nothing leaves the stored set on the invoice shown before; that invoice
    // must not be shown against this row, so without a match every comparison field stays empty.
    const bool found =
        !staged->isEmpty() && stored->locate(QStringLiteral("sy"), staged->text(QStringLiteral("sy")), true);
    const auto storedValue = [&](const QString& field) { return found ? stored->value(field) : QVariant(); };
    const auto storedText = [&](const QString& field) { return found ? stored->text(field) : QString(); };

    const QString storedSy = storedText(QStringLiteral("sy"));
    const QDateTime kprq = storedValue(QStringLiteral("kprq")).toDateTime();
    setLine(import, "edit_kprq", kprq.isValid() ? kprq.date().toString(QStringLiteral("yyyy/MM/dd")) : QString());
    // Lines as wide as the cipher's length asks: lines of 21 would show, and a confirmation would
    // store, only the first 84 characters of a longer cipher.
    const QStringList storedLines = cipherLinesByLength(storedText(QStringLiteral("mw")));
    const QStringList stagedLines = cipherLinesByLength(staged->text(QStringLiteral("mw")));
    const char* lineNames[] = {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4"};
    for (int i = 0; i < 4; ++i) setLine(import, lineNames[i], storedLines[i]);
    setLabel(import, "Label9",
             found ? QStringLiteral("请到第") + indexkey::volume(storedSy) + QStringLiteral("册、第") +
                         indexkey::page(storedSy) + QStringLiteral("页查看原始发票")
                   : QStringLiteral("请拿原始发票进行对比"));

    // The stored invoice's fields as the bound edits show them, each against the staged value.
    struct Pair {
        const char* edit;
        const char* field;
    };
    static const Pair textPairs[] = {{"DBfpdm1", "fpdm"}, {"DBfphm1", "fphm"}, {"DBxfdjh1", "xfdjh"}};
    for (const Pair& pair : textPairs) {
        setLine(import, pair.edit, storedText(QLatin1String(pair.field)));
        colourAgainst(import, pair.edit, staged->text(QLatin1String(pair.field)));
    }
    // Amounts show two decimals as the grid does, and are compared as amounts: a stored 980 and a
    // staged 980.00 are the same money.
    static const Pair moneyPairs[] = {{"DBje1", "jhjje"}, {"DBse1", "jhjse"}};
    for (const Pair& pair : moneyPairs) {
        const std::optional<qint64> storedFen = fenOf(storedValue(QLatin1String(pair.field)));
        setLine(import, pair.edit, storedFen ? money::formatFen(*storedFen) : QString());
        colour(import, pair.edit, storedFen == fenOf(staged->value(QLatin1String(pair.field))));
    }
    for (int i = 0; i < 4; ++i) colourAgainst(import, lineNames[i], stagedLines[i]);
    const QDateTime stagedKprq = staged->value(QStringLiteral("kprq")).toDateTime();
    colourAgainst(import, "edit_kprq",
                  stagedKprq.isValid() ? stagedKprq.date().toString(QStringLiteral("yyyy/MM/dd")) : QString());

    import->setProperty("RowEdited", false);
    if (import->metaObject()->indexOfMethod("Refresh_data()") >= 0)
        QMetaObject::invokeMethod(import, "Refresh_data", Qt::DirectConnection);
}
