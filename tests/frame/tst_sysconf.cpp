// The settings window: what it shows, what counts as a change, the save with its checks, the key
// file button, rights, the scanner controls, the log viewer and the updater.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "Unit_rizi.h"
#include "activation.h"
#include "childwindows.h"
#include "inifile.h"
#include "readall.h"
#include "silentabort.h"
#include "sysconf_fixture.h"
#include "testcertificates.h"

namespace {

using settings::Baseline;
using settings::Form;
using settings::Parameters;

// Returns DER bytes of a test certificate whose common name is the given text. Passing the tax id
// gives a key of this enterprise, while any other text gives a key of another one.
QByteArray certificateFor(const QString& commonName) {
    return makeCertificateDer(commonName);
}

// True only when the file opens for writing (replacing its old contents) and every byte is
// written, so a short write fails the ASSERT that wraps it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- Change detection ----

Baseline baseline() {
    // The stored state that changedForSave and changedForClose compare the form against.
    // unchangedForm and Parameters{128, 0, 0} below mirror it field by field, so that the
    // "nothing" case shows no change.
    Baseline b;
    b.row.threshold = 128;
    b.row.contrast = 0;
    b.row.brightness = 0;
    b.row.scanPara = QStringLiteral("1");
    b.row.csDate = QStringLiteral("5");
    b.curQymc = QStringLiteral("Acme");
    b.backDays = QStringLiteral("30");
    b.picturePath = QStringLiteral("/img");
    b.keyPath = QStringLiteral("/key.dat");
    b.scanType = QStringLiteral("1");
    b.bian = 0;
    b.adfMode = 0;
    // Stands for the text of VerSet.Config. unchangedForm's updatePrompt true matches it, and a
    // missing value is tried by resetting it.
    b.verSet = QStringLiteral("true");
    return b;
}

// A form that shows exactly the baseline.
Form unchangedForm() {
    // Every field matches baseline(). The chosen scanner code "1" set by the test stands for the
    // scanner type.
    Form f;
    f.qymc = QStringLiteral("Acme");
    f.csDay = QStringLiteral("5");
    f.backDays = QStringLiteral("30");
    f.picture = QStringLiteral("/img");
    f.keyPath = QStringLiteral("/key.dat");
    f.scannerRow = 1;
    f.preset = QStringLiteral("1");
    f.bian = 0;
    f.scanMode = 0;
    f.updatePrompt = true;
    return f;
}

// One edit, applied to the form, the parameters, the baseline or the chosen scanner code, together
// with whether that edit must count as a change when saving and when closing.
struct ChangeCase {
    const char* what;
    std::function<void(Form&, Parameters&, Baseline&, QString&)> change;
    bool countsForSave;
    bool countsForClose;
};

// Scan parameters, preset, scan mode and the update prompt count only for saving. Name, day,
// backup days, image folder, key, invoice kind and scanner type count for both. Output type and
// code check count for neither. Text is compared exactly, so "ACME", "05" and "/IMG" are changes.
// Prompt off matches a file reading "false\n", while prompt on against "yes" or a missing file is
// a change.
TEST(SettingsChanges, WhatCountsForSaveAndForClose) {
    const ChangeCase cases[] = {
        {"nothing", [](Form&, Parameters&, Baseline&, QString&) {}, false, false},
        {"threshold", [](Form&, Parameters& p, Baseline&, QString&) { p.threshold = 129; }, true, false},
        {"contrast", [](Form&, Parameters& p, Baseline&, QString&) { p.contrast = -1; }, true, false},
        {"brightness", [](Form&, Parameters& p, Baseline&, QString&) { p.brightness = 5; }, true, false},
        {"preset", [](Form& f, Parameters&, Baseline&, QString&) { f.preset = QStringLiteral("3"); }, true, false},
        {"scan mode", [](Form& f, Parameters&, Baseline&, QString&) { f.scanMode = 1; }, true, false},
        {"prompt off, file true", [](Form& f, Parameters&, Baseline&, QString&) { f.updatePrompt = false; }, true,
         false},
        {"prompt off, file false",
         [](Form& f, Parameters&, Baseline& b, QString&) {
             f.updatePrompt = false;
             b.verSet = QStringLiteral("false\n");
         },
         false, false},
        {"prompt on, file other text",
         [](Form&, Parameters&, Baseline& b, QString&) { b.verSet = QStringLiteral("yes"); }, true, false},
        {"prompt on, file missing", [](Form&, Parameters&, Baseline& b, QString&) { b.verSet.reset(); }, true, false},
        {"name in other case", [](Form& f, Parameters&, Baseline&, QString&) { f.qymc = QStringLiteral("ACME"); }, true,
         true},
        {"day with leading zero", [](Form& f, Parameters&, Baseline&, QString&) { f.csDay = QStringLiteral("05"); },
         true, true},
        {"backup days", [](Form& f, Parameters&, Baseline&, QString&) { f.backDays = QStringLiteral("100"); }, true,
         true},
        {"image folder", [](Form& f, Parameters&, Baseline&, QString&) { f.picture = QStringLiteral("/IMG"); }, true,
         true},
        {"key", [](Form& f, Parameters&, Baseline&, QString&) { f.keyPath.clear(); }, true, true},
        {"invoice kind", [](Form& f, Parameters&, Baseline&, QString&) { f.bian = 1; }, true, true},
        {"scanner type", [](Form&, Parameters&, Baseline&, QString& chosen) { chosen = QStringLiteral("11"); }, true,
         true},
        {"output type", [](Form& f, Parameters&, Baseline&, QString&) { f.networkOutput = true; }, false, false},
        {"code check", [](Form& f, Parameters&, Baseline&, QString&) { f.checkFpdm = true; }, false, false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from fresh copies, so one case's edit cannot leak into the next.
        Form form = unchangedForm();
        Parameters parameters{128, 0, 0};
        Baseline base = baseline();
        // The scanner code picked in the combo. "1" equals the baseline's scanType.
        QString chosen = QStringLiteral("1");
        c.change(form, parameters, base, chosen);
        EXPECT_EQ(settings::changedForSave(form, parameters, base, chosen), c.countsForSave);
        EXPECT_EQ(settings::changedForClose(form, base, chosen), c.countsForClose);
    }
}

// Accepted: an optional leading minus followed by digits only. Refused: empty text, a lone or
// doubled minus, a minus inside, a plus sign, a leading space, and values past the int range.
// Leading zeros are allowed: "007" gives 7.
TEST(SettingsChanges, ParameterEditsTakeOnlyWholeNumbers) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1-2", std::nullopt},
        {"--1", std::nullopt},
        {" 5", std::nullopt},
        {"+5", std::nullopt},
        {"99999999999", std::nullopt},
        {"-127", -127},
        {"300", 300},
        {"007", 7},
        {"0", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(settings::wholeNumber(QLatin1String(text)), expected) << text;

    // The first edit that is no number is the one refused.
    Form form = unchangedForm();
    // The threshold is valid, while both contrast and brightness are not. The refusal names
    // Contrast, so the edits are read in the order threshold, contrast, brightness, and reading
    // stops at the first failure.
    form.threshold = QStringLiteral("12");
    form.contrast = QStringLiteral("-");
    form.brightness = QString();
    const auto refusal = settings::readParameters(form, nullptr);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->field, settings::Refusal::Contrast);
    EXPECT_EQ(refusal->text, QStringLiteral("对比度必须是整数"));
}

// ---- The save and the close, without the window ----

class SettingsSaveTest : public SettingsFixture {
protected:
    // The base fixture runs first and provides dm and taxId for the store. The host callbacks
    // record each field the save asks to focus, returning canFocus to say whether that worked.
    // They also record the renamed flag and how many messages had been shown when the save
    // reported success.
    void SetUp() override {
        SettingsFixture::SetUp();
        store = std::make_unique<settings::SettingsStore>(dm->AppPath, taxId);
        ASSERT_TRUE(store->open(nullptr));
        host.focus = [this](settings::Refusal::Field field) {
            focused << field;
            return canFocus;
        };
        host.saved = [this](bool renamed) {
            savedRenamed = renamed;
            // Taking the count at this moment shows whether the host was told before or after the
            // final report.
            messagesWhenSaved = messageTexts().size();
        };
    }
    // Tear-down runs in the reverse order of SetUp: the store is released before the base fixture.
    void TearDown() override {
        store.reset();
        SettingsFixture::TearDown();
    }
    // The stored settings as the window would show them, with a new name.
    Form renamedForm() {
        // Copies the stored record into a form, so the only differences from storage are the new
        // name and scan mode 1. This gives a form that the save accepts once the question is
        // answered.
        const settings::Record r = store->load();
        Form f;
        f.qymc = QStringLiteral("新名称");
        f.csDay = r.csDate;
        f.backDays = r.back;
        f.picture = r.picture;
        f.keyPath = r.keyPath;
        f.scannerRow = settings::scannerRowOf(r.scanType);
        f.preset = r.scanPara;
        f.threshold = QString::number(r.threshold);
        f.contrast = QString::number(r.contrast);
        f.brightness = QString::number(r.brightness);
        f.bian = r.bian;
        f.scanMode = 1;
        return f;
    }
    bool save(const Form& form) {
        // The store, form, context, 1, a callback returning an empty string, and the recording
        // host are passed straight through. The return value says whether anything was written.
        return settings::save(
            *store, form, *dm, 1, [](const QString&) { return QString(); }, host);
    }

    std::unique_ptr<settings::SettingsStore> store;
    settings::SaveHost host;
    QList<settings::Refusal::Field> focused;
    bool canFocus = true;
    // Stays empty unless host.saved was called, which is how a refused or cancelled save is
    // recognised.
    std::optional<bool> savedRenamed;
    // -1 until host.saved runs.
    qsizetype messagesWhenSaved = -1;
};

// Answering Cancel to the save question returns false with only that question shown, and leaves
// the row, the context and the host untouched. Answering Ok writes the new name to both the row
// and dm, and calls the host with renamed true while the question is still the only message shown,
// before the success report.
TEST_F(SettingsSaveTest, TheOperatorsAnswerDecidesAndTheHostFollowsBeforeTheReport) {
    const QVariantList before = row();
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(save(renamedForm()));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("内容已经被修改，是否保存")});
    EXPECT_EQ(row(), before);
    EXPECT_FALSE(savedRenamed.has_value());
    EXPECT_EQ(dm->CurQymc, QStringLiteral("测试企业"));

    messages.clear();
    messages.answer(MsgAnswer::Ok);
    EXPECT_TRUE(save(renamedForm()));
    EXPECT_EQ(column("qymc").toString(), QStringLiteral("新名称"));
    EXPECT_EQ(dm->CurQymc, QStringLiteral("新名称"));
    ASSERT_EQ(savedRenamed, true);
    // The main window shows the new name before the operator reads the report.
    EXPECT_EQ(messagesWhenSaved, 1);
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据成功更新"));
    EXPECT_TRUE(focused.isEmpty());
}

// A parameter that is not a number is refused before any question. Its edit gets the focus, and an
// error box appears only when the focus cannot be taken. An empty name is found only after the
// question is answered Ok: it is focused and reported as well. No case writes the row or calls the
// host.
TEST_F(SettingsSaveTest, ARefusalGoesToTheFieldOrToTheOperator) {
    const struct {
        const char* what;
        bool canFocus;
        std::function<void(Form&)> change;
        settings::Refusal::Field field;
        // Tested with *c.told, so "" means that no refusal text is expected.
        const char* told;  // empty: nothing shown besides the question
        bool asks;
    } cases[] = {
        {"contrast no number, edit shown", true, [](Form& f) { f.contrast = QStringLiteral("-"); },
         settings::Refusal::Contrast, "", false},
        {"contrast no number, edit hidden", false, [](Form& f) { f.contrast = QStringLiteral("-"); },
         settings::Refusal::Contrast, "对比度必须是整数", false},
        {"name empty", true, [](Form& f) { f.qymc.clear(); }, settings::Refusal::Name, "企业名称为空", true},
    };
    // Captured once: every case must leave the stored row exactly as it was.
    const QVariantList before = row();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        focused.clear();
        canFocus = c.canFocus;
        // An Ok is queued only where a question is expected.
        if (c.asks) messages.answer(MsgAnswer::Ok);
        Form form = renamedForm();
        c.change(form);
        EXPECT_FALSE(save(form));
        EXPECT_EQ(focused, QList<settings::Refusal::Field>{c.field});
        QStringList expected;
        if (c.asks) expected << QStringLiteral("内容已经被修改，是否保存");
        if (*c.told) expected << QString::fromUtf8(c.told);
        EXPECT_EQ(messageTexts(), expected);
        if (*c.told) {
            EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
        }
        EXPECT_EQ(row(), before);
        EXPECT_FALSE(savedRenamed.has_value());
    }
}

// With scanner type "11" chosen and the close question cancelled, mayClose refuses, and the global
// ChosenScanType still holds "11". closed() releases the store and resets ChosenScanType to
// dm->ScanType.
TEST_F(SettingsSaveTest, ClosingAsksOnlyAboutChangesAndForgetsTheChosenType) {
    Form form = renamedForm();
    form.scannerRow = settings::scannerRowOf(QStringLiteral("11"));
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(settings::mayClose(*store, form, *dm, 1));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("内容已经被修改，是否退出")});
    EXPECT_EQ(ChosenScanType, QStringLiteral("11"));

    // After this, store->isOpen() is false, which is why the next mayClose has nothing to compare.
    settings::closed(*store, dm.get());
    EXPECT_FALSE(store->isOpen());
    EXPECT_EQ(ChosenScanType, dm->ScanType);
    // With the store let go there is nothing to compare with, and nothing is asked.
    messages.clear();
    EXPECT_TRUE(settings::mayClose(*store, form, *dm, 1));
    EXPECT_TRUE(messages.shown().isEmpty());
}

// ---- The window ----

class SettingsWindowTest : public SettingsFixture {
protected:
    // Selects the combo row whose item data is the code. activated is emitted by hand because
    // setCurrentIndex alone does not emit it, and the window's handlers listen to activated.
    void chooseScanner(int code) {
        auto* types = control<QComboBox>("cbo_type");
        const int row = types->findData(code);
        // A code with no row would give -1 and silently select nothing, so the test stops here.
        ASSERT_GE(row, 0) << code;
        types->setCurrentIndex(row);
        emit types->activated(row);
    }
    void save() { control<QPushButton>("RzBitBtn_save")->click(); }
    void closeWindow() { control<QPushButton>("RzBitBtn_close")->click(); }
    // The place where the key button copies a valid key: the key folder under the program folder,
    // with the tax id followed by "key.dat" as the file name.
    QString keyTarget() const {
        return folder.path() + QStringLiteral("KEY文件夹/") + taxId + QStringLiteral("key.dat");
    }
    // Comm, V3 and Other sections. A successful save must drop Comm, keep only Keep in V3 and
    // leave Other alone. A refused save must leave the file byte for byte.
    void writeScanIni() {
        ASSERT_TRUE(writeFile(folder.file(QStringLiteral("syscfg.ini")),
                              "[Comm]\nPort=1\n[V3]\nDefault=AV\nADFScanType=2\nSource=x\nKeep=yes\n[Other]\nA=1\n"));
    }
};

// On opening, the window shows the row and the context: the tax id read-only, the stored name, the
// first scanner type, preset 1 with its parameter panel hidden, and the image folder under the
// program folder. Cancelling the close question keeps the window. Choosing scanner 11 and
// answering Ok closes it and restores the main title.
TEST_F(SettingsWindowTest, OpensWithTheStoredSettingsAndAsksBeforeClosingAnUnsavedNewEnterprise) {
    // Shown as 100 in MaskEdit2. That difference from the context is enough to make closing ask.
    dm->BackDays = QStringLiteral("150");
    openSettings();
    EXPECT_EQ(frm_sysconf->windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(control<QLineEdit>("edit_nsdjh")->text(), taxId);
    EXPECT_FALSE(control<QLineEdit>("edit_nsdjh")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("edit_qymc")->text(), QStringLiteral("测试企业"));
    EXPECT_EQ(control<QLineEdit>("MaskEdit1")->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QLineEdit>("MaskEdit2")->text(), QStringLiteral("100"));
    EXPECT_TRUE(control<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_EQ(control<QComboBox>("cbo_type")->currentText(), QStringLiteral("泓岱IA型"));
    // The combo offers 21 scanner types.
    EXPECT_EQ(control<QComboBox>("cbo_type")->count(), 21);
    EXPECT_EQ(control<TRadioGroup>("rdo2")->itemIndex(), 0);
    EXPECT_EQ(control<TRadioGroup>("RadioGroup1")->itemIndex(), 0);
    EXPECT_TRUE(control<QRadioButton>("rdo_para_1")->isChecked());
    EXPECT_TRUE(control<QFrame>("Panel_para")->isHidden());
    EXPECT_TRUE(control<QPushButton>("sbtn_scan_select")->isHidden());
    EXPECT_EQ(control<QComboBox>("cbo_update")->currentIndex(), 0);
    EXPECT_EQ(control<QLineEdit>("edit_pict")->text(), folder.file(QStringLiteral("image")));

    // "01" in the row against "1" shown, and 150 days shown as 100, are changes though nothing was touched.
    messages.answer(MsgAnswer::Cancel);
    closeWindow();
    // After Cancel the guarded pointer must still point at the window.
    ASSERT_TRUE(frm_sysconf);
    EXPECT_EQ(lastMessage().text, QStringLiteral("内容已经被修改，是否退出"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("系统设置"));
    EXPECT_EQ(lastMessage().buttons, MsgButtons::OkCancel);

    chooseScanner(11);
    messages.answer(MsgAnswer::Ok);
    // Changed so that the check below proves closing puts MainTitle back.
    mw->setWindowTitle(QStringLiteral("something else"));
    closeWindow();
    // The window is destroyed through the event loop. frm_sysconf reads false only after these
    // events run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm_sysconf);
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle);
    // Closing forgets the choice that was not saved.
    EXPECT_EQ(ChosenScanType, QStringLiteral("1"));
}

// Each of these stored codes has no row in the combo, so nothing is selected. A save answered Ok
// is then refused with an error and leaves the row as it was.
TEST_F(SettingsWindowTest, AStoredScannerCodeWithoutARowIsShownUnselectedAndRefusedOnSave) {
    for (const char* code : {"8", "9", "10", "12", "19"}) {
        SCOPED_TRACE(code);
        dm->ScanType = QLatin1String(code);
        openSettings();
        EXPECT_EQ(control<QComboBox>("cbo_type")->currentIndex(), -1);
        const QVariantList before = row();
        messages.answer(MsgAnswer::Ok);
        save();
        EXPECT_EQ(lastMessage().text, QStringLiteral("数据保存失败，未选择扫描仪型号！"));
        EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
        EXPECT_EQ(row(), before);
        // Deletes the MDI sub-window that holds the form, so the next openSettings builds a new
        // window from the new ScanType.
        delete frm_sysconf->parentWidget();
    }
}

// A full save touches the row, VerSet.Config, syscfg.ini, dm, mw and the status labels. The day
// starts at 1 on screen, so two steps up store "3", and one step down of UpDown2 stores 29. Preset
// 3 shows the parameter panel, so its three edits are read. Invoice kind 1, update choice 1 and
// the code check are stored too.
TEST_F(SettingsWindowTest, ASaveWritesTheRowTheFilesAndTheLoginContext) {
    writeScanIni();
    openSettings();
    control<QLineEdit>("edit_qymc")->setText(QStringLiteral("新名称"));
    control<TUpDown>("UpDown1")->stepUp();
    control<TUpDown>("UpDown1")->stepUp();
    control<TUpDown>("UpDown2")->stepDown();
    chooseScanner(11);
    control<QRadioButton>("rdo_para_3")->click();
    // Preset 3 is the one that shows the threshold, contrast and brightness edits.
    EXPECT_FALSE(control<QFrame>("Panel_para")->isHidden());
    control<QLineEdit>("MaskEdit3")->setText(QStringLiteral("200"));
    control<QLineEdit>("MaskEdit4")->setText(QStringLiteral("-20"));
    control<QLineEdit>("MaskEdit5")->setText(QStringLiteral("15"));
    control<TRadioGroup>("RadioGroup1")->setItemIndex(1);
    control<QComboBox>("cbo_update")->setCurrentIndex(1);
    control<QCheckBox>("chk_fpdm")->setChecked(true);
    // With the floppy output any key text is taken as it is.
    control<QLineEdit>("edit_key")->setText(QStringLiteral("任意"));

    messages.answer(MsgAnswer::Ok);
    save();

    // ASSERT, because the checks below rely on these two messages being the question followed by
    // the report.
    ASSERT_EQ(messageTexts(),
              (QStringList{QStringLiteral("内容已经被修改，是否保存"), QStringLiteral("数据成功更新")}));
    EXPECT_EQ(messages.shown().at(0).icon, MsgIcon::Information);
    EXPECT_EQ(lastMessage().caption, QStringLiteral("数据更新"));

    EXPECT_EQ(column("qymc").toString(), QStringLiteral("新名称"));
    EXPECT_EQ(column("f_cs_date").toString(), QStringLiteral("3"));
    EXPECT_EQ(column("f_back").toString(), QStringLiteral("29"));
    EXPECT_EQ(column("f_scan_type").toString(), QStringLiteral("11"));
    EXPECT_EQ(column("f_scan_para").toString(), QStringLiteral("3"));
    EXPECT_EQ(column("f_threshold").toInt(), 200);
    EXPECT_EQ(column("f_Contrast").toInt(), -20);
    EXPECT_EQ(column("f_Brightness").toInt(), 15);
    EXPECT_EQ(column("f_bian").toInt(), 1);
    EXPECT_EQ(column("f_fpdm").toInt(), 1);
    EXPECT_EQ(column("f_key_path").toString(), QStringLiteral("任意"));
    EXPECT_EQ(column("f_out_type").toString(), QStringLiteral("0"));

    // Update choice 1 is written as "false\n". The trailing newline is part of the file.
    EXPECT_EQ(readAll(folder.file(QStringLiteral("VerSet.Config"))), QByteArray("false\n"));
    IniFile ini(folder.file(QStringLiteral("syscfg.ini")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Comm")));
    EXPECT_EQ(ini.keys(QStringLiteral("V3")), QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("A")), QStringLiteral("1"));

    EXPECT_EQ(dm->CurQymc, QStringLiteral("新名称"));
    // dm keeps the day as a date whose day of the month is the stored 3.
    EXPECT_EQ(dm->CsDate, QDate(2027, 1, 3));
    EXPECT_EQ(dm->BackDays, QStringLiteral("29"));
    EXPECT_EQ(dm->ScanType, QStringLiteral("11"));
    EXPECT_EQ(dm->ScanPara, QStringLiteral("3"));
    EXPECT_EQ(dm->ScanThreshold, 200);
    EXPECT_EQ(dm->ScanContrast, -20);
    EXPECT_EQ(dm->ScanBrightness, 15);
    EXPECT_EQ(dm->Bian, 1);
    EXPECT_TRUE(dm->CheckFpdm);
    EXPECT_EQ(dm->KeyPath, QStringLiteral("任意"));
    // Scanner 11 maps to scan mode 0 in ChoosingAScannerSetsItsButtonsAndScanMode, and the save
    // carries that mode to the main window.
    EXPECT_EQ(mw->AdfMode, 0);
    EXPECT_EQ(mw->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(), QStringLiteral("新名称"));
    EXPECT_TRUE(mw->findChild<QLabel*>(QStringLiteral("Panel2"))->text().startsWith(QStringLiteral("新名称")));

    // Saved: the same values are no change, and closing asks nothing.
    messages.clear();
    // Every field now equals storage, so the save neither asks nor reports.
    save();
    EXPECT_TRUE(messages.shown().isEmpty());
    closeWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm_sysconf);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The row's day is set to '1' so that it matches the shown "1" (a stored "01" against a shown "1"
// counts as a change). Output type then differs alone, and output type counts neither for saving
// nor for closing, yet the save still writes it without any message.
TEST_F(SettingsWindowTest, ChangingOnlyTheOutputTypeSavesWithoutQuestionOrReport) {
    system().exec(QStringLiteral("UPDATE qvsys SET f_cs_date = '1', f_out_type = '1'"));
    dm->OutType = QStringLiteral("1");
    mw->AdfMode = 0;
    openSettings();
    EXPECT_TRUE(control<QRadioButton>("RadioButton2")->isChecked());
    control<QRadioButton>("RadioButton1")->click();
    save();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(column("f_out_type").toString(), QStringLiteral("0"));
    EXPECT_EQ(dm->OutType, QStringLiteral("0"));
}

// One way to make a save fail. Empty caption and text mean that no message is expected, a null
// focused means the focus is not checked, and asksFirst says whether the save question comes
// before the refusal.
struct RefusedSave {
    const char* what;
    std::function<void()> arrange;
    const char* caption;
    const char* text;
    const char* focused;
    bool asksFirst;
};

// Each case opens a new window and makes edits that would change every file and dm, then arrange
// breaks one check. Whatever is refused, the row, VerSet.Config, syscfg.ini, dm and mw->AdfMode
// must all keep their earlier values.
TEST_F(SettingsWindowTest, ARefusedSaveChangesNeitherRowNorFilesNorContext) {
    writeScanIni();
    const QString otherKey = folder.file(QStringLiteral("other.dat"));
    ASSERT_TRUE(writeFile(otherKey, certificateFor(QStringLiteral("999999999999999"))));
    // Selects network output and types the key path. Whitespace-only text counts as no key.
    const auto network = [this](const QString& key) {
        control<QRadioButton>("RadioButton2")->click();
        control<QLineEdit>("edit_key")->setText(key);
    };
    const RefusedSave cases[] = {
        {"image folder missing",
         [&] { control<QLineEdit>("edit_pict")->setText(folder.file(QStringLiteral("nowhere"))); }, "系统设置",
         "图像保存目录不存在", "edit_pict", true},
        {"name empty", [this] { control<QLineEdit>("edit_qymc")->clear(); }, "系统设置", "企业名称为空", "edit_qymc",
         true},
        {"no scanner row", [this] { control<QComboBox>("cbo_type")->setCurrentIndex(-1); }, "系统设置",
         "数据保存失败，未选择扫描仪型号！", "cbo_type", true},
        {"network output without key", [&] { network(QStringLiteral("  ")); }, "数据保存", "Key文件为空", "edit_key",
         true},
        {"network output, key missing", [&] { network(folder.file(QStringLiteral("none.dat"))); }, "数据保存",
         "Key文件不存在", "edit_key", true},
        {"network output, key of another enterprise", [&] { network(otherKey); }, "Key错误", "不是本公司的Key",
         "edit_key", true},
        // A parameter that is no whole number ends the save before any question, without a
        // message: the focus goes to its edit.
        {"threshold empty",
         [this] {
             control<QRadioButton>("rdo_para_3")->click();
             control<QLineEdit>("MaskEdit3")->clear();
         },
         "", "", "MaskEdit3", false},
        {"contrast only a minus",
         [this] {
             control<QRadioButton>("rdo_para_3")->click();
             control<QLineEdit>("MaskEdit4")->setText(QStringLiteral("-"));
         },
         "", "", "MaskEdit4", false},
        {"brightness with a minus inside",
         [this] {
             control<QRadioButton>("rdo_para_3")->click();
             control<QLineEdit>("MaskEdit5")->setText(QStringLiteral("1-2"));
         },
         "", "", "MaskEdit5", false},
        // Hidden with its panel the edit cannot take the focus, so the operator is told instead.
        {"contrast only a minus behind a preset",
         [this] {
             control<QRadioButton>("rdo_para_3")->click();
             control<QLineEdit>("MaskEdit4")->setText(QStringLiteral("-"));
             // Going back to preset 1 hides the panel after the bad text was typed. The text is
             // still read and refused, but the refusal now goes into a box.
             control<QRadioButton>("rdo_para_1")->click();
         },
         "系统设置", "对比度必须是整数", nullptr, false},
    };
    const QVariantList rowBefore = row();
    const QByteArray verSetBefore = readAll(folder.file(QStringLiteral("VerSet.Config")));
    const QByteArray scanIniBefore = readAll(folder.file(QStringLiteral("syscfg.ini")));
    for (const RefusedSave& c : cases) {
        SCOPED_TRACE(c.what);
        Tfrm_sysconf* window = openSettings();
        // Changes that would touch every file and the context.
        control<QLineEdit>("edit_qymc")->setText(QStringLiteral("改名"));
        control<QComboBox>("cbo_update")->setCurrentIndex(1);
        chooseScanner(11);
        c.arrange();
        messages.clear();
        // Cases that ask first get Ok, so the save goes on to the check being tested.
        if (c.asksFirst) messages.answer(MsgAnswer::Ok);
        save();

        if (*c.text) {
            EXPECT_EQ(lastMessage().caption, QString::fromUtf8(c.caption));
            EXPECT_EQ(lastMessage().text, QString::fromUtf8(c.text));
            EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
            // Counts the question too when one came first.
            EXPECT_EQ(messageTexts().size(), c.asksFirst ? 2 : 1);
        } else {
            EXPECT_EQ(messageTexts(), QStringList());
        }
        if (c.focused) {
            EXPECT_EQ(window->focusWidget() ? window->focusWidget()->objectName() : QString(),
                      QLatin1String(c.focused));
        }
        EXPECT_EQ(row(), rowBefore);
        EXPECT_EQ(readAll(folder.file(QStringLiteral("VerSet.Config"))), verSetBefore);
        EXPECT_EQ(readAll(folder.file(QStringLiteral("syscfg.ini"))), scanIniBefore);
        EXPECT_EQ(dm->CurQymc, QStringLiteral("测试企业"));
        EXPECT_EQ(dm->ScanType, QStringLiteral("1"));
        EXPECT_EQ(dm->OutType, QStringLiteral("0"));
        // The fixture's starting mode. A saved scanner 11 would have changed it to 0.
        EXPECT_EQ(mw->AdfMode, 1);
        // Deletes the sub-window so the next case starts from the stored row.
        delete window->parentWidget();
    }
}

TEST_F(SettingsWindowTest, AWriteThatFailsHalfwayLeavesTheRowAsItWas) {
    // VerSet.Config cannot be written once the row is: the row goes back too.
    const QString verSet = folder.file(QStringLiteral("VerSet.Config"));
    ASSERT_TRUE(QFile::remove(verSet));
    // A directory at the file's path makes opening it for writing fail after the row has been
    // written.
    ASSERT_TRUE(QDir().mkpath(verSet));
    openSettings();
    control<QLineEdit>("edit_qymc")->setText(QStringLiteral("改名"));
    chooseScanner(11);
    const QVariantList before = row();
    messages.answer(MsgAnswer::Ok);
    save();
    // This failure has its own caption, unlike the check refusals.
    EXPECT_EQ(lastMessage().caption, QStringLiteral("扫描识别入库"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据保存失败，请再试一次"));
    EXPECT_EQ(row(), before);
    EXPECT_EQ(dm->CurQymc, QStringLiteral("测试企业"));
    EXPECT_EQ(dm->ScanType, QStringLiteral("1"));
}

// The key file holds the certificate in base64 text rather than DER, and the save accepts it. The
// save stores output type 1 and the key path, and the main window takes the tax id from the
// certificate.
TEST_F(SettingsWindowTest, NetworkOutputWithTheEnterprisesKeySaves) {
    const QString key = folder.file(QStringLiteral("ours.dat"));
    ASSERT_TRUE(writeFile(key, certificateFor(taxId).toBase64()));
    openSettings();
    control<QRadioButton>("RadioButton2")->click();
    control<QLineEdit>("edit_key")->setText(key);
    messages.answer(MsgAnswer::Ok);
    save();
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据成功更新"));
    EXPECT_EQ(column("f_out_type").toString(), QStringLiteral("1"));
    EXPECT_EQ(dm->KeyPath, key);
    EXPECT_EQ(mw->KeyCertId, taxId);
}

// A valid key chosen through the button is copied over the older file at keyTarget(). The edit
// then names the target, and the main window takes the certificate's id. The row changes only on
// save.
TEST_F(SettingsWindowTest, KeyButtonCopiesTheEnterprisesKeyIntoTheKeyFolder) {
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("KEY文件夹"))));
    ASSERT_TRUE(writeFile(keyTarget(), certificateFor(QStringLiteral("older"))));
    const QByteArray ours = certificateFor(taxId);
    const QString chosen = folder.file(QStringLiteral("chosen.dat"));
    ASSERT_TRUE(writeFile(chosen, ours));
    openSettings();

    // Queues the path that the file dialog will return.
    messages.answerPath(chosen);
    control<QToolButton>("SpeedButton2")->click();
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(control<QLineEdit>("edit_key")->text(), keyTarget());
    EXPECT_EQ(readAll(keyTarget()), ours);
    EXPECT_EQ(mw->KeyCertId, taxId);
    // Nothing is stored before a save.
    EXPECT_EQ(column("f_key_path").toString(), QString());

    // The key in place, reached by another path, is neither copied onto itself nor deleted.
    control<QLineEdit>("edit_key")->clear();
    // The chosen path runs through ".." back to the target itself. The copy must see it as the
    // same file.
    messages.answerPath(folder.path() + QStringLiteral("KEY文件夹/../KEY文件夹/") + taxId + QStringLiteral("key.dat"));
    control<QToolButton>("SpeedButton2")->click();
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(control<QLineEdit>("edit_key")->text(), keyTarget());
    EXPECT_EQ(readAll(keyTarget()), ours);
    // Hidden files are counted too, so a leftover temporary copy would fail the check.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("KEY文件夹"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Four files are refused, each with a single error box captioned Key错误: a certificate for another
// id, an empty file, one over 4096 bytes, and plain text. The edit keeps its old text and the key
// already in the folder stays byte for byte. Only the other-id case has its text checked.
TEST_F(SettingsWindowTest, KeyButtonRefusesFilesThatAreNotTheEnterprisesKey) {
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("KEY文件夹"))));
    const QByteArray oldKey = certificateFor(taxId);
    ASSERT_TRUE(writeFile(keyTarget(), oldKey));
    // The certificate plus 4096 zero bytes is over 4096 bytes whatever the certificate's own size.
    const QByteArray tooLong = certificateFor(taxId) + QByteArray(4096, '\0');
    const std::pair<const char*, QByteArray> cases[] = {
        {"another tax id", certificateFor(QStringLiteral("999999999999999"))},
        {"empty", QByteArray()},
        {"over 4096 bytes", tooLong},
        {"text", QByteArray("not a certificate\n")},
    };
    openSettings();
    control<QLineEdit>("edit_key")->setText(QStringLiteral("/old/key.dat"));
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const QString chosen = folder.file(QStringLiteral("chosen.dat"));
        ASSERT_TRUE(writeFile(chosen, bytes));
        messages.clear();
        messages.answerPath(chosen);
        control<QToolButton>("SpeedButton2")->click();
        ASSERT_EQ(messageTexts().size(), 1);
        EXPECT_EQ(lastMessage().caption, QStringLiteral("Key错误"));
        EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
        if (QByteArray(what) == "another tax id") {
            EXPECT_EQ(lastMessage().text, QStringLiteral("不是本公司的Key"));
        }
        EXPECT_EQ(control<QLineEdit>("edit_key")->text(), QStringLiteral("/old/key.dat"));
        EXPECT_EQ(readAll(keyTarget()), oldKey);
    }
}

// The message asks the operator to put the key there by hand, so the edit names that place.
TEST_F(SettingsWindowTest, KeyButtonNamesTheKeyFolderEvenWhenItCannotBeMade) {
    // A plain file already occupies the folder's name, so the folder cannot be created. The box
    // carries the application title and no icon, the edit still names the target, and nothing is
    // copied there.
    ASSERT_TRUE(writeFile(folder.file(QStringLiteral("KEY文件夹")), "a file in the way"));
    const QString chosen = folder.file(QStringLiteral("chosen.dat"));
    ASSERT_TRUE(writeFile(chosen, certificateFor(taxId)));
    openSettings();
    messages.answerPath(chosen);
    control<QToolButton>("SpeedButton2")->click();
    EXPECT_EQ(lastMessage().text, QStringLiteral("KEY文件夹 创建失败！"));
    EXPECT_EQ(lastMessage().caption, applicationTitle());
    EXPECT_EQ(lastMessage().icon, MsgIcon::None);
    EXPECT_EQ(control<QLineEdit>("edit_key")->text(), keyTarget());
    EXPECT_FALSE(QFileInfo(keyTarget()).isFile());
}

// The three rows check admin alone, both powers without admin, and nothing at all. Backup follows
// PowerBack and restore follows PowerRest unless admin, while delete-all and the log button follow
// admin in all three.
TEST_F(SettingsWindowTest, ButtonsFollowTheOperatorsRights) {
    struct Case {
        bool admin, powerBack, powerRest;
        bool backup, restore;
    };
    const Case cases[] = {
        {true, false, false, true, true},
        {false, true, true, true, true},
        {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.powerBack << c.powerRest);
        dm->IsAdmin = c.admin;
        dm->PowerBack = c.powerBack;
        dm->PowerRest = c.powerRest;
        openSettings();
        EXPECT_EQ(control<QPushButton>("RzBitBtn_backup")->isEnabled(), c.backup);
        EXPECT_EQ(control<QPushButton>("RzBitBtn_recover")->isEnabled(), c.restore);
        EXPECT_EQ(control<QPushButton>("RzBitBtn_delAll")->isEnabled(), c.admin);
        EXPECT_EQ(control<QPushButton>("RzBitBtn_rizi")->isEnabled(), c.admin);
        // Closes the sub-window so that the next case reads the new rights on opening.
        delete frm_sysconf->parentWidget();
    }
}

// The window opens on code 5, whose driver buttons are shown. Of the codes tried, only 6 and 5
// show the two driver buttons, and each code sets the scan mode listed beside it. The last case
// returns to 5.
TEST_F(SettingsWindowTest, ChoosingAScannerSetsItsButtonsAndScanMode) {
    dm->ScanType = QStringLiteral("5");
    openSettings();
    EXPECT_FALSE(control<QPushButton>("sbtn_scan")->isHidden());
    // code, driver buttons shown, scan mode
    const std::tuple<int, bool, int> cases[] = {{6, true, 1},   {0, false, 0},  {2, false, 0},  {3, false, 1},
                                                {11, false, 0}, {16, false, 0}, {17, false, 1}, {23, false, 1},
                                                {25, false, 1}, {5, true, 1}};
    for (const auto& [code, buttons, mode] : cases) {
        SCOPED_TRACE(code);
        chooseScanner(code);
        EXPECT_EQ(!control<QPushButton>("sbtn_scan_select")->isHidden(), buttons);
        EXPECT_EQ(!control<QPushButton>("sbtn_scan")->isHidden(), buttons);
        EXPECT_EQ(control<TRadioGroup>("rdo2")->itemIndex(), mode);
    }
    // "虹光AV830" keeps a code of its own, so a reload shows it again.
    EXPECT_EQ(settings::scannerTypes().at(settings::scannerRowOf(QStringLiteral("23"))).text,
              QStringLiteral("虹光AV830"));
}

// The pre-scan hook runs inside the click, sees PreScanFlag at 1, and ends the scan early. The
// flag must still be 0 afterwards. The source-selection hook must receive the settings window as
// its owner.
TEST_F(SettingsWindowTest, PreScanKeepsTheFlagUpOnlyWhileScanning) {
    dm->ScanType = QStringLiteral("6");
    openSettings();
    int flagDuringScan = -1;
    Tfrm_sysconf::setPreScanHook([&] {
        flagDuringScan = mw->PreScanFlag;
        abortSilently();
    });
    control<QPushButton>("sbtn_scan")->click();
    EXPECT_EQ(flagDuringScan, 1);
    EXPECT_EQ(mw->PreScanFlag, 0);

    QWidget* owner = nullptr;
    Tfrm_sysconf::setScannerSourceHook([&](QWidget* w) { owner = w; });
    control<QPushButton>("sbtn_scan_select")->click();
    EXPECT_EQ(owner, frm_sysconf.data());
}

TEST_F(SettingsWindowTest, LogButtonOpensTheLogViewerOnce) {
    // The log viewer is registered as a bare widget, so only the opening is tested.
    registerChildWindow({QStringLiteral("frm_rizi"), [] { return new QWidget; }});
    openSettings();
    control<QPushButton>("RzBitBtn_rizi")->click();
    control<QPushButton>("RzBitBtn_rizi")->click();
    QCoreApplication::processEvents();
    int viewers = 0;
    for (QMdiSubWindow* sub : mw->mdiArea()->subWindowList())
        viewers += sub->widget()->objectName() == QLatin1String("frm_rizi");
    EXPECT_EQ(viewers, 1);
    EXPECT_TRUE(frm_sysconf);
}

// The log window opened from the settings window, with a review window opened before both, as
// after a scan run.
class LogWindowTest : public SettingsWindowTest {
protected:
    // The review window is added first, then the settings window, then the log window through its
    // button, so three sub-windows are open, in that order, when each test starts.
    void SetUp() override {
        SettingsWindowTest::SetUp();
        // The real log window is used here, so its own close button exists.
        registerChildWindow({QStringLiteral("frm_rizi"), [] { return new Tfrm_rizi; }});
        review = signedin::addReviewWindow(*mw);
        openSettings();
        control<QPushButton>("RzBitBtn_rizi")->click();
        log = mw->childWindow(QStringLiteral("frm_rizi"));
        ASSERT_NE(log, nullptr);
    }
    // The operator goes back to the settings window, into one of its fields.
    void backToTheSettings() {
        // Activates the settings sub-window and puts the focus in one of its edits, then asserts
        // that the main window sees settings as the active child.
        mw->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frm_sysconf->parentWidget()));
        control<QLineEdit>("edit_qymc")->setFocus();
        ASSERT_EQ(mw->activeChild(), frm_sysconf.data());
    }

    QWidget* review = nullptr;
    QWidget* log = nullptr;
};

// 日志 pressed again while the log window is open behind: the log window comes to the front with the
// focus, and stays there once the window manager gives the activation back after a box.
TEST_F(LogWindowTest, LogButtonBringsTheOpenLogWindowToTheFront) {
    // The review window is brought forward first, so the log window is not simply the last one
    // active.
    mw->bringToFront(review);
    backToTheSettings();
    control<QPushButton>("RzBitBtn_rizi")->click();
    // Simulates the window manager taking the activation away for a box and handing it back.
    activation::takenAndGivenBack(mw.get());
    EXPECT_TRUE(activation::inFront(mw->mdiArea(), log));
    // Still three sub-windows: the second click reused the open log window.
    EXPECT_EQ(mw->mdiArea()->subWindowList().size(), 3);
}

// The log window closed: the settings window it was opened from comes back, not the review window.
TEST_F(LogWindowTest, ClosingTheLogWindowBringsBackTheSettings) {
    log->findChild<QPushButton*>(QStringLiteral("RzBitBtn_close"))->click();
    activation::takenAndGivenBack(mw.get());
    // The closed log window is deleted later. Running the deferred deletes lets childWindow return
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mw->childWindow(QStringLiteral("frm_rizi")), nullptr);
    EXPECT_TRUE(activation::inFront(mw->mdiArea(), frm_sysconf));
}

// Without update/OcrDld the button shows an error box captioned 系统升级. With an executable script in
// its place, the click starts it and shows nothing, and the script proves it ran by creating the
// file "started".
TEST_F(SettingsWindowTest, UpgradeStartsTheUpdaterOrSaysItIsMissing) {
    openSettings();
    control<QPushButton>("RzBitBtn_upgrade")->click();
    EXPECT_EQ(lastMessage().caption, QStringLiteral("系统升级"));
    EXPECT_EQ(lastMessage().icon, MsgIcon::Error);

    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("update"))));
    const QString updater = folder.file(QStringLiteral("update/OcrDld"));
    ASSERT_TRUE(writeFile(updater, "#!/bin/sh\ntouch started\n"));
    // The owner's execute bit is added, because the script is started directly.
    QFile::setPermissions(updater, QFile::permissions(updater) | QFile::ExeOwner);
    messages.clear();
    control<QPushButton>("RzBitBtn_upgrade")->click();
    // The updater runs on its own; the limit only keeps a broken start from hanging the suite.
    const QString started = folder.file(QStringLiteral("started"));
    // Polls for the file for up to 120 seconds, since the updater runs detached from the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 120000));
    EXPECT_TRUE(messages.shown().isEmpty());
}

}  // namespace
