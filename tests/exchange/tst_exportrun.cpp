// The export buttons without their window: the pending export marks its invoices only once the
// package is complete and none when it fails; the certified-consistent export changes nothing;
// refusals come before anything is written; the encrypted package opens with the enterprise's key;
// a killed export leaves no package or scratch file once the program has started again.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "exchangedoc.h"
#include "exportrun.h"
#include "exportselection.h"
#include "gbk.h"
#include "inifile.h"
#include "keycert.h"
#include "packageencryptor.h"
#include "packagereader.h"
#include "readall.h"
#include "scopedenv.h"
#include "scratchfiles.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "syncfaults.h"
#include "testcertificates.h"
#include "testprogramfolder.h"

namespace {

using exportrun::Result;

// What an encrypted file holds, opened with the private key it was made for; empty when it does not open.
QByteArray decrypt(const QByteArray& envelope, const TestCertificate& recipient) {
    BIO* in = BIO_new_mem_buf(envelope.constData(), int(envelope.size()));
    CMS_ContentInfo* cms = d2i_CMS_bio(in, nullptr);
    BIO* keyBio = BIO_new_mem_buf(recipient.privateKeyPem.constData(), int(recipient.privateKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const auto* p = reinterpret_cast<const unsigned char*>(recipient.der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(recipient.der.size()));
    BIO* out = BIO_new(BIO_s_mem());
    QByteArray plain;
    if (cms && key && cert && CMS_decrypt(cms, key, cert, nullptr, out, CMS_BINARY) == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        plain = QByteArray(data, int(length));
    }
    BIO_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(keyBio);
    CMS_ContentInfo_free(cms);
    BIO_free(in);
    return plain;
}

// A signed-in enterprise with four invoices of the tax month 2026-11: a refused one submitted once,
// two captured ones and a certified one; and the folder the operator picks.
struct Enterprise {
    Enterprise() {
        if (!dm || !out.isValid()) return;
        addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("02"), 1);
        addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("06"), 0);
        addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("06"), 0);
        addInvoice(QStringLiteral("2611000104A1"), QStringLiteral("00"), 3);
        selection.period = exportselection::Period::ofTaxMonth(2026, 11);
        ready = true;
    }
    ~Enterprise() { Clock::reset(); }

    Connection& data() { return *dm->ADOConnection1; }
    void addInvoice(const QString& sy, const QString& jg, int rzcs) {
        data().exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, sy, jg, rzcs, ybs, jhjje, "
                                   "jhjse, mw, csrq, rq) VALUES ('1100094140', ?, ?, '310101987654321', "
                                   "'2026-11-02 00:00:00', ?, ?, ?, 0, 100, 13, '0123', '2026-12-15 00:00:00', "
                                   "'2026-12-20 00:00:00')"),
                    {sy.right(8), signedin::taxId, sy, jg, rzcs});
    }
    // Each invoice's index key with its rzcs and ybs, in index-key order.
    QString marks() {
        QSqlQuery rows = data().exec(QStringLiteral("SELECT sy, rzcs, ybs FROM dktemp ORDER BY sy"));
        QStringList all;
        while (rows.next())
            all << QStringLiteral("%1:%2:%3")
                       .arg(rows.value(0).toString().right(2), rows.value(1).toString(), rows.value(2).toString());
        return all.join(QLatin1Char(' '));
    }
    QString lastLogRow() {
        return dm->ADOConnection_rizi->scalar(QStringLiteral("SELECT context FROM rizi ORDER BY rowid DESC LIMIT 1"))
            .toString();
    }
    QStringList leftovers() {
        QStringList files = QDir(folder.path()).entryList({QStringLiteral("RZ*")}, QDir::Files);
        files += QDir(out.path()).entryList({QStringLiteral("RZ*")}, QDir::Files);
        return files;
    }
    DataSet& openSelection(exportselection::Mode mode) {
        selection.mode = mode;
        exportselection::open(*dm->dd_dktemp3, selection);
        return *dm->dd_dktemp3;
    }
    Result exportPending() {
        return exportrun::exportPending(openSelection(exportselection::Mode::Pending), exportrun::Context::of(*dm),
                                        state, [](const QString& path) { return readKeyCertificate(path).commonName; });
    }
    Result exportCertified() {
        return exportrun::exportCertified(openSelection(exportselection::Mode::CertifiedConsistent),
                                          exportrun::Context::of(*dm), state);
    }
    // The enterprise's key file and the encryptor beside the program, for encrypted output.
    TestCertificate useKey(const QString& owner, TestKeyType type = TestKeyType::EcP256) {
        const TestCertificate cert = makeTestCertificate(owner, type);
        dm->KeyPath = folder.file(QStringLiteral("key.dat"));
        QFile key(dm->KeyPath);
        EXPECT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(cert.der.toBase64());
        const QString encryptor = folder.file(packageencryptor::programName());
        if (!QFile::exists(encryptor)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(STAGED_APP_DIR "/") + packageencryptor::programName(), encryptor));
        }
        dm->OutType = QStringLiteral("1");
        return cert;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm = signedin::signIn(folder);
    QTemporaryDir out;
    exportrun::State state;
    exportselection::Selection selection;
    bool ready = false;
};

const QString untouched = QStringLiteral("A1:1:0 A1:0:0 A1:0:0 A1:3:0");

TEST(ExportRun, PendingExportMarksTheWrittenInvoicesAndLogs) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    auto& messages = e.messages;
    auto& out = e.out;
    auto& state = e.state;
    messages.answerPath(out.path());
    ASSERT_EQ(e.exportPending(), exportrun::Written) << state.failure.toStdString();

    const QString package = out.filePath(QStringLiteral("RZ0010011010112345678920261212103000.zip"));
    EXPECT_EQ(state.ExportFilePath, package);
    EXPECT_EQ(readPackage(package).entries, 1);
    // The refused invoice counts one more submission; the certified one is not part of the export.
    EXPECT_EQ(e.marks(), QStringLiteral("A1:2:1 A1:0:1 A1:0:1 A1:3:0"));
    EXPECT_EQ(e.lastLogRow(), QStringLiteral("导出文件") + package);
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据导出"));
    EXPECT_EQ(messages.last().text, QStringLiteral("导出成功"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(e.dm->dd_dktemp3->text(QStringLiteral("ybs")), QStringLiteral("1")) << "the grid shows the marks";
}

// The query window's condition names the invoice's columns bare, though the goods lines come
// joined to the invoices: it selects the invoice, and the invoice takes its own lines, in the order
// they were stored, and no other invoice's.
TEST(ExportRun, QueryConditionSelectsInvoicesWithTheirGoodsLines) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    const auto addLine = [&](const char* fphm, const QString& name, const QString& unit, const QString& number) {
        e.data().exec(QStringLiteral("INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsName, GoodsUnit, GoodsNum) "
                                     "VALUES ('1100094140', ?, ?, ?, ?)"),
                      {QLatin1String(fphm), name, unit, number});
    };
    addLine("000103A1", QStringLiteral("他票"), QStringLiteral("件"), QStringLiteral("1"));
    addLine("000102A1", QStringLiteral("钢材"), QStringLiteral("吨"), QStringLiteral("1.5"));
    addLine("000102A1", QStringLiteral("螺钉"), QStringLiteral("个"), QStringLiteral("100"));
    e.selection.queryCondition = SqlCondition{QStringLiteral("fpdm = ? AND fphm = ?"),
                                              {QStringLiteral("1100094140"), QStringLiteral("000102A1")}};
    e.messages.answerPath(e.out.path());
    ASSERT_EQ(exportrun::MakeXml(e.openSelection(exportselection::Mode::Pending).where(), exportrun::Context::of(*e.dm),
                                 e.state),
              exportrun::Written)
        << e.state.failure.toStdString();

    QStringDecoder fromGbk("GBK");
    const QString document = fromGbk(readPackage(e.state.ExportFilePath).bytes);
    EXPECT_TRUE(document.contains(QStringLiteral("<rows>1</rows>"))) << document.toStdString();
    EXPECT_EQ(document.count(QStringLiteral("<row ")), 1);
    EXPECT_TRUE(document.contains(QStringLiteral("<hm>000102A1</hm>")));
    EXPECT_TRUE(document.contains(
        QStringLiteral("<wpxx id=\"1\"><wpmc>钢材</wpmc><wpdw>吨</wpdw><wpsl>1.5</wpsl></wpxx>"
                       "<wpxx id=\"2\"><wpmc>螺钉</wpmc><wpdw>个</wpdw><wpsl>100</wpsl></wpxx></row>")))
        << document.toStdString();
    EXPECT_FALSE(document.contains(QStringLiteral("他票")));
    EXPECT_EQ(e.marks(), QStringLiteral("A1:1:0 A1:0:1 A1:0:0 A1:3:0"));
}

TEST(ExportRun, FailedExportMarksNothingAndLeavesNoFile) {
    const struct {
        const char* why;
        std::function<void(Enterprise&)> arrange;
        QString folder;
    } failures[] = {
        {"the package cannot be written", [](Enterprise&) {}, QStringLiteral("/missing")},
        {"the chosen folder is a file",
         [](Enterprise& t) {
             QFile file(t.out.filePath(QStringLiteral("notafolder")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         QStringLiteral("/notafolder")},
        {"an invoice refuses its mark",
         [](Enterprise& t) {
             t.data().exec(
                 QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF ybs ON dktemp WHEN old.sy = "
                                "'2611000103A1' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
         },
         QString()},
        {"the encryptor is missing",
         [](Enterprise& t) {
             t.useKey(signedin::taxId);
             QFile::remove(t.folder.file(packageencryptor::programName()));
         },
         QString()},
        {"the encryptor refuses another enterprise's certificate",
         [](Enterprise& t) { t.useKey(QStringLiteral("310101987654321")); }, QString()},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.why);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        failure.arrange(t);
        t.messages.answerPath(t.out.path() + failure.folder);
        // The foreign certificate gets past the window's own check only by a direct call of the writer.
        EXPECT_EQ(exportrun::MakeXml(t.openSelection(exportselection::Mode::Pending).where(),
                                     exportrun::Context::of(*t.dm), t.state),
                  exportrun::Failed);
        EXPECT_FALSE(t.state.failure.isEmpty());
        EXPECT_EQ(t.marks(), untouched);
        EXPECT_EQ(t.leftovers(), QStringList());
        EXPECT_TRUE(t.state.ExportFilePath.isEmpty());
    }
}

TEST(ExportRun, FailureIsReportedWithoutLogRow) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    e.messages.answerPath(e.out.path() + QStringLiteral("/missing"));
    EXPECT_EQ(e.exportPending(), exportrun::Failed);
    EXPECT_EQ(e.messages.last().caption, applicationTitle());
    EXPECT_EQ(e.messages.last().text, QStringLiteral("数据导出失败"));
    EXPECT_EQ(e.messages.last().icon, MsgIcon::None);
    EXPECT_TRUE(e.lastLogRow().isEmpty());
}

TEST(ExportRun, CertifiedExportChangesNoInvoice) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    e.messages.answerPath(e.out.path());
    ASSERT_EQ(e.exportCertified(), exportrun::Written) << e.state.failure.toStdString();
    const QString package = e.out.filePath(QStringLiteral("RZ0010211010112345678920261212103000.zip"));
    EXPECT_EQ(readPackage(package).bytes.count("<row "), 1);
    EXPECT_EQ(e.marks(), untouched);
    EXPECT_EQ(e.lastLogRow(), QStringLiteral("导出文件") + package);
    EXPECT_EQ(e.messages.last().caption, applicationTitle());
    EXPECT_EQ(e.messages.last().text, QStringLiteral("     导出成功     "));
}

TEST(ExportRun, CertifiedExportNeedsTheEnterprisesTaxIdAndName) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    const std::pair<const char*, const char*> missing[] = {{"CurNsdjh", "纳税登记号为空,数据导出失败"},
                                                           {"CurQymc", "企业名称为空, 数据导出失败"}};
    for (const auto& [field, text] : missing) {
        exportrun::Context context = exportrun::Context::of(*e.dm);
        (QLatin1String(field) == QLatin1String("CurNsdjh") ? context.taxId : context.enterpriseName).clear();
        // Refused before the folder browser: no folder is queued and none is asked for.
        EXPECT_EQ(
            exportrun::exportCertified(e.openSelection(exportselection::Mode::CertifiedConsistent), context, e.state),
            exportrun::Failed);
        EXPECT_EQ(e.messages.last().text, QString::fromUtf8(text));
        EXPECT_EQ(e.messages.last().caption, applicationTitle());
    }
    EXPECT_EQ(e.leftovers(), QStringList());
}

TEST(ExportRun, RefusalsComeBeforeAnythingIsWritten) {
    const struct {
        const char* why;
        std::function<void(Enterprise&)> arrange;
        const char *caption, *text;
        MsgIcon icon;
    } refusals[] = {
        {"empty selection", [](Enterprise& t) { t.data().exec(QStringLiteral("UPDATE dktemp SET jg = '01'")); },
         "数据导出", "数据为空！", MsgIcon::None},
        {"key file missing",
         [](Enterprise& t) {
             t.useKey(signedin::taxId);
             QFile::remove(t.dm->KeyPath);
         },
         "数据导出", "指定的Key文件不存在", MsgIcon::Error},
        {"another enterprise's key", [](Enterprise& t) { t.useKey(QStringLiteral("310101987654321")); }, "Key错误",
         "不是本公司的Key", MsgIcon::Error},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.why);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        refusal.arrange(t);
        EXPECT_EQ(t.exportPending(), exportrun::NotWritten);
        ASSERT_EQ(t.messages.shown().size(), 1);
        EXPECT_EQ(t.messages.last().caption, QString::fromUtf8(refusal.caption));
        EXPECT_EQ(t.messages.last().text, QString::fromUtf8(refusal.text));
        EXPECT_EQ(t.messages.last().icon, refusal.icon);
        EXPECT_EQ(t.leftovers(), QStringList());
    }

    // No folder chosen: nothing written, nothing said.
    Enterprise e;
    ASSERT_TRUE(e.ready);
    e.messages.answerPath(QString());
    EXPECT_EQ(e.exportPending(), exportrun::NotWritten);
    ASSERT_EQ(e.messages.shown().size(), 1);
    EXPECT_EQ(e.messages.last().kind, ScriptedMessageService::Shown::Folder);
    EXPECT_EQ(e.messages.last().caption, QStringLiteral("请选择一个目录"));
    EXPECT_EQ(e.marks(), untouched);
    EXPECT_EQ(e.leftovers(), QStringList());
}

TEST(ExportRun, EncryptedPackageOpensWithTheEnterprisesKey) {
    for (const TestKeyType type : {TestKeyType::EcP256, TestKeyType::Rsa2048}) {
        Enterprise t;
        ASSERT_TRUE(t.ready);
        const TestCertificate cert = t.useKey(signedin::taxId, type);
        t.messages.answerPath(t.out.path());
        ASSERT_EQ(t.exportPending(), exportrun::Written) << t.state.failure.toStdString();

        const QString base = QStringLiteral("RZ0010011010112345678920261212103000");
        const QString dat = t.out.filePath(base + QStringLiteral(".dat"));
        EXPECT_EQ(t.state.ExportFilePath, dat);
        EXPECT_EQ(t.lastLogRow(), QStringLiteral("导出文件") + dat);
        const IniFile ini(t.folder.file(QStringLiteral("set.ini")));
        const QString package = t.folder.file(base + QStringLiteral(".zip"));
        EXPECT_EQ(ini.readString(QStringLiteral("out"), QStringLiteral("zipfile")), package);
        EXPECT_EQ(ini.readString(QStringLiteral("out"), QStringLiteral("datfile")), dat);
        EXPECT_EQ(ini.readString(QStringLiteral("out"), QStringLiteral("keyfile")), t.dm->KeyPath);
        EXPECT_EQ(ini.readString(QStringLiteral("out"), QStringLiteral("nsr")), signedin::taxId);

        const QByteArray plain = decrypt(readAll(dat), cert);
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(plain, readAll(package));
        EXPECT_EQ(readPackage(package).name, base + QStringLiteral(".xml"));
        // What the next start takes for a package left for the encryptor.
        EXPECT_TRUE(scratchfiles::isPendingPackage(QFileInfo(package).fileName()));
        EXPECT_EQ(t.marks(), QStringLiteral("A1:2:1 A1:0:1 A1:0:1 A1:3:0"));

        // The next export takes the package left beside the program away first.
        Clock::advance(1);
        t.data().exec(QStringLiteral("UPDATE dktemp SET ybs = 0"));
        t.messages.answerPath(t.out.path());
        ASSERT_EQ(t.exportPending(), exportrun::Written);
        EXPECT_FALSE(QFile::exists(package));
        EXPECT_TRUE(QFile::exists(t.folder.file(QStringLiteral("RZ0010011010112345678920261212103001.zip"))));
        exportrun::removeLeftPackage(t.state);
        EXPECT_EQ(QDir(t.folder.path()).entryList({QStringLiteral("RZ*")}, QDir::Files), QStringList());
    }
}

}  // namespace

namespace {

// A stand-in for the encryptor: a script that does what body says, in the program folder.
void placeEncryptor(const TestProgramFolder& folder, const QByteArray& body) {
    const QString path = folder.file(packageencryptor::programName());
    QFile::remove(path);
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

// Success needs a finished encryptor, exit code 0 and a .dat file with something in it; one that
// hangs is killed at its time limit.
TEST(PackageEncryptor, OnlyAFinishedRunWithANonEmptyFileSucceeds) {
    const struct {
        const char* what;
        const char* script;  // nullptr: no encryptor at all
        bool ok;
    } runs[] = {
        {"writes the file", "printf sealed > out.dat", true},
        {"missing", nullptr, false},
        {"exits with an error", "printf sealed > out.dat; exit 4", false},
        {"leaves no file", "exit 0", false},
        {"leaves an empty file", ": > out.dat", false},
        {"killed by a signal", "printf sealed > out.dat; kill -9 $$", false},
        {"hangs past its limit", "exec sleep 30", false},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        TestProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        if (r.script) placeEncryptor(folder, r.script);
        const QString dat = folder.file(QStringLiteral("out.dat"));
        const packageencryptor::Outcome outcome = packageencryptor::run(folder.path(), dat, 2000);
        EXPECT_EQ(outcome.ok, r.ok) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.reason.isEmpty(), r.ok);
    }
}

namespace {

// Whether the process pid still runs (a zombie has ended: nobody may be left to reap an orphan).
bool runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) != "Z";
}

}  // namespace

// A program killed while its encryptor works takes the encryptor with it: no .dat turns up later
// for invoices that were never marked exported.
TEST(PackageEncryptor, EndsWithTheProgramThatWaitsForIt) {
    TestProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    placeEncryptor(folder, "echo $$ > started.part && mv started.part started\nsleep 2\nprintf sealed > out.dat");
    const QString dat = folder.file(QStringLiteral("out.dat"));
    QProcess program;
    program.start(QStringLiteral(ENCRYPTOR_WAITER), {folder.path(), dat});
    ASSERT_TRUE(program.waitForStarted());
    QFile started(folder.file(QStringLiteral("started")));
    QDeadlineTimer deadline(60000);
    while (!started.exists() && !deadline.hasExpired()) QThread::msleep(10);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    const qint64 encryptor = started.readAll().trimmed().toLongLong();
    ASSERT_GT(encryptor, 0);

    program.kill();
    ASSERT_TRUE(program.waitForFinished());
    while (runs(encryptor) && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_FALSE(runs(encryptor));
    EXPECT_FALSE(QFile::exists(dat));
}

// The encryptor writes the .dat beside its place under a scratch name and gives it its name once it is
// complete, replacing a file of that name as the export always has. When it cannot give it the name,
// it fails and takes the scratch file away: the folder holds what it held before.
TEST(PackageEncryptor, GivesTheFileItsNameOnlyWhenComplete) {
    const struct {
        const char* what;
        bool folderInTheWay;  // else a file of the name is there
        bool ok;
    } runs[] = {{"an earlier file of the name", false, true}, {"a folder of the name", true, false}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        const TestCertificate cert = t.useKey(signedin::taxId);
        const QString package = t.folder.file(QStringLiteral("package.zip"));
        const QString dat = t.out.filePath(QStringLiteral("out.dat"));
        {
            QFile file(package);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the package");
        }
        if (r.folderInTheWay) {
            ASSERT_TRUE(QDir(t.out.path()).mkdir(QStringLiteral("out.dat")));
        } else {
            QFile file(dat);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        ASSERT_TRUE(packageencryptor::writeHandOff(t.folder.path(), {package, dat, t.dm->KeyPath, signedin::taxId}));

        const packageencryptor::Outcome outcome = packageencryptor::run(t.folder.path(), dat);

        EXPECT_EQ(outcome.ok, r.ok) << outcome.reason.toStdString();
        EXPECT_EQ(QDir(t.out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("out.dat")});
        if (r.ok) {
            EXPECT_EQ(decrypt(readAll(dat), cert), QByteArray("the package"));
        }
    }
}

// A line break cannot travel through set.ini: the export is refused before anything is written, with
// a reason that says which value holds it.
TEST(ExportRun, LineBreakInAHandedOnPathIsRefused) {
    const struct {
        const char* what;
        const char* folderName;  // under the folder the operator picks
        const char* keyName;
        const char* prefix;
    } values[] = {
        {"chosen folder", "a\nb", "key.dat", "所选目录的名称中含有换行符，"},
        {"key file", "", "key\r.dat", "Key文件的路径中含有换行符，"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.what);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        t.useKey(signedin::taxId);
        const QString keyPath = t.folder.file(QLatin1String(v.keyName));
        if (keyPath != t.dm->KeyPath) {
            ASSERT_TRUE(QFile::rename(t.dm->KeyPath, keyPath));
        }
        t.dm->KeyPath = keyPath;
        const QString chosen = QDir(t.out.path()).filePath(QLatin1String(v.folderName));
        ASSERT_TRUE(QDir().mkpath(chosen));
        t.messages.answerPath(chosen);
        EXPECT_EQ(t.exportPending(), exportrun::Failed);
        EXPECT_EQ(t.messages.last().text, QString::fromUtf8(v.prefix) + QStringLiteral("数据导出失败"));
        EXPECT_EQ(t.marks(), untouched);
        EXPECT_FALSE(QFile::exists(t.folder.file(QStringLiteral("set.ini"))));
        EXPECT_EQ(QDir(t.folder.path()).entryList({QStringLiteral("RZ*")}, QDir::Files), QStringList());
        EXPECT_EQ(QDir(chosen).entryList(QDir::Files), QStringList());
    }
}

// set.ini as the Windows program leaves it is in GBK, and turns what GBK lacks into '?': the encryptor
// would write into a folder whose name has '?' in those places. Refused before anything is written,
// with the path that cannot be kept; a UTF-8 set.ini keeps the same names.
TEST(ExportRun, APathTheSetIniCannotKeepIsRefused) {
    const QByteArray windowsSetIni = gbk::encode(QStringLiteral("[out]\r\n; 中文注释\r\nzipfile=\r\n"));
    const QByteArray utf8SetIni = QStringLiteral("[out]\n; 中文注释\nzipfile=\n").toUtf8();
    enum Refused { Nothing, ChosenFolder, KeyFile };
    const struct {
        const char* what;
        QByteArray setIni;
        const char* folderName;  // under the folder the operator picks
        const char* keyName;     // in the program folder
        Refused refused;
    } cases[] = {
        {"chosen folder outside GBK", windowsSetIni, "导出 😀 𠀀 gbk", "key.dat", ChosenFolder},
        {"key file outside GBK", windowsSetIni, "导出 gbk", "key 😀.dat", KeyFile},
        {"chosen folder into UTF-8", utf8SetIni, "导出 😀 𠀀 gbk", "key.dat", Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        t.useKey(signedin::taxId);
        const QString keyPath = t.folder.file(QString::fromUtf8(c.keyName));
        if (keyPath != t.dm->KeyPath) {
            ASSERT_TRUE(QFile::rename(t.dm->KeyPath, keyPath));
        }
        t.dm->KeyPath = keyPath;
        const QString setIni = t.folder.file(QStringLiteral("set.ini"));
        {
            QFile file(setIni);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.setIni);
        }
        const QString chosen = QDir(t.out.path()).filePath(QString::fromUtf8(c.folderName));
        // The name "导出 😀 𠀀 gbk" takes in a GBK set.ini.
        const QString twin = QDir(t.out.path()).filePath(QStringLiteral("导出 ? ? gbk"));
        ASSERT_TRUE(QDir().mkpath(chosen));
        ASSERT_TRUE(QDir().mkpath(twin));
        t.messages.answerPath(chosen);

        const Result result = t.exportPending();

        EXPECT_EQ(QDir(twin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        if (c.refused == Nothing) {
            ASSERT_EQ(result, exportrun::Written) << t.state.failure.toStdString();
            EXPECT_EQ(QFileInfo(t.state.ExportFilePath).absolutePath(), chosen);
            EXPECT_TRUE(QFileInfo(t.state.ExportFilePath).isFile());
            EXPECT_EQ(IniFile(setIni).readString(QStringLiteral("out"), QStringLiteral("datfile")),
                      t.state.ExportFilePath);
            continue;
        }
        EXPECT_EQ(result, exportrun::Failed);
        const QString named = c.refused == ChosenFolder ? QStringLiteral("所选目录“%1”的路径").arg(chosen)
                                                        : QStringLiteral("Key文件“%1”的路径").arg(keyPath);
        EXPECT_EQ(t.messages.last().text, named + QStringLiteral("中含有set.ini无法保存的字符，数据导出失败"));
        EXPECT_EQ(t.marks(), untouched);
        EXPECT_EQ(readAll(setIni), c.setIni);
        EXPECT_EQ(QDir(t.folder.path()).entryList({QStringLiteral("RZ*")}, QDir::Files), QStringList());
        EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The document goes straight into its package: a plain export writes nothing beside the program
// and nothing but the package in the chosen folder.
TEST(ExportRun, DocumentGoesStraightIntoItsPackage) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    exportrun::Context context = exportrun::Context::of(*e.dm);
    context.programFolder = e.out.filePath(QStringLiteral("no-program-folder"));
    e.messages.answerPath(e.out.path());
    ASSERT_EQ(exportrun::MakeXml(e.openSelection(exportselection::Mode::Pending).where(), context, e.state),
              exportrun::Written)
        << e.state.failure.toStdString();
    EXPECT_TRUE(QFile::exists(e.state.ExportFilePath));
    EXPECT_FALSE(QFile::exists(context.programFolder));
    EXPECT_EQ(QDir(e.out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(e.state.ExportFilePath).fileName()});
}

// A chosen folder that already ends in a separator (the root, say) takes the file name directly.
TEST(ExportRun, FolderEndingInASeparatorTakesTheNameDirectly) {
    Enterprise e;
    ASSERT_TRUE(e.ready);
    e.messages.answerPath(e.out.path() + QStringLiteral("/"));
    ASSERT_EQ(e.exportCertified(), exportrun::Written) << e.state.failure.toStdString();
    EXPECT_EQ(e.state.ExportFilePath, e.out.path() + QStringLiteral("/RZ0010211010112345678920261212103000.zip"));
    EXPECT_TRUE(QFile::exists(e.state.ExportFilePath));
}

namespace {

// Runs the pending export of t's enterprise into the chosen folder in a program of its own, which
// kills itself at the moment given. False unless it was killed.
bool exportKilledAt(const Enterprise& t, const QString& chosen, const char* outType, exportrun::Moment moment) {
    QProcess program;
    program.start(QStringLiteral(EXPORT_KILLER),
                  {t.folder.path(), signedin::taxId, chosen, QLatin1String(outType), QString::number(int(moment))});
    return program.waitForFinished(120000) && program.exitStatus() == QProcess::CrashExit;
}

QStringList exportFilesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList({QStringLiteral("RZ*")}, QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

}  // namespace

// A program killed during an export leaves in the program folder the package, a plain copy of the
// invoices, under its name, under its scratch name or under libzip's; the next start removes it
// whatever moment the kill came at. No invoice was marked.
TEST(ExportRun, NothingOfAKilledExportStaysInTheProgramFolderAfterTheNextStart) {
    using exportrun::Moment;
    const struct {
        const char* what;
        const char* outType;
        Moment moment;
        bool intoProgramFolder;  // the operator chose the program folder
        bool (*left)(const QString&);
    } kills[] = {
        {"encrypted, package being written", "1", Moment::PackageBeingWritten, false, scratchfiles::isPackagePart},
        {"encrypted, package complete", "1", Moment::PackageComplete, false, scratchfiles::isPackagePart},
        {"encrypted, package written", "1", Moment::PackageWritten, false, scratchfiles::isPendingPackage},
        {"plain into the program folder, package being written", "0", Moment::PackageBeingWritten, true,
         scratchfiles::isPackagePart},
        {"plain into the program folder, package complete", "0", Moment::PackageComplete, true,
         scratchfiles::isPackagePart},
    };
    for (const auto& k : kills) {
        SCOPED_TRACE(k.what);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        ASSERT_TRUE(exportKilledAt(t, k.intoProgramFolder ? t.folder.path() : t.out.path(), k.outType, k.moment));
        const QStringList left = exportFilesIn(t.folder.path());
        ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(k.left(left.first())) << left.first().toStdString();

        scratchfiles::removeLeftovers(t.folder.path());

        EXPECT_EQ(exportFilesIn(t.folder.path()), QStringList());
        EXPECT_EQ(exportFilesIn(t.out.path()), QStringList());
        EXPECT_EQ(t.marks(), untouched);
    }
}

// A plain export killed while its package was being written leaves libzip's scratch file, the
// invoices in plain text, in the operator's folder; the next export into that folder removes it with
// any other unfinished package or encrypted file, and nothing of the operator's, whatever its name. A
// scratch file elsewhere waits for an export into its own folder.
TEST(ExportRun, UnfinishedPackageGoesAtTheNextExportIntoItsFolder) {
    Enterprise t;
    ASSERT_TRUE(t.ready);
    ASSERT_TRUE(exportKilledAt(t, t.out.path(), "0", exportrun::Moment::PackageBeingWritten));
    const QStringList left = exportFilesIn(t.out.path());
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(scratchfiles::isPackagePart(left.first())) << left.first().toStdString();

    const QString earlier = QStringLiteral("RZ0010011010112345678920261201090000");
    const QString another = QStringLiteral("RZ0010031010198765432120190301080000");
    const QStringList operators{earlier + QStringLiteral(".zip"),
                                earlier + QStringLiteral(".zip.bak"),
                                QStringLiteral("foo.zip.bak"),
                                earlier + QStringLiteral(".zip.ABC123"),
                                another + QStringLiteral(".zip.backup"),
                                another + QStringLiteral(".zip.copy01"),
                                another + QStringLiteral(".dat.backup"),
                                another + QStringLiteral(".dat.Origin"),
                                QStringLiteral("RZ0010231010198765432120190301080000.zip.backup")};
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QStringList unfinished{earlier + QStringLiteral(".dat.part-") + hex,
                                 earlier + QStringLiteral(".zip.part-") + hex};
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QStringList made{elsewhere.filePath(left.first())};
    for (const QString& name : unfinished) made << QDir(t.out.path()).filePath(name);
    for (const QString& path : made) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString& name : operators) {
        QFile file(QDir(t.out.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }

    t.messages.answerPath(t.out.path());
    ASSERT_EQ(t.exportPending(), exportrun::Written) << t.state.failure.toStdString();

    QStringList expected = operators;
    expected << QFileInfo(t.state.ExportFilePath).fileName();
    expected.sort();
    QStringList found = QDir(t.out.path()).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(left.first())));
    EXPECT_EQ(t.marks(), QStringLiteral("A1:2:1 A1:0:1 A1:0:1 A1:3:0"));
}

namespace {

QStringList everythingIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString causeOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// While it lives, the encryptor runs with the fault library preloaded and the fault chosen.
class EncryptorFault {
public:
    explicit EncryptorFault(const char* fault) : m_fault("ENTEST_FAULT", fault) {}

private:
    static QByteArray withLinkOrderUnchecked(const QByteArray& options) {
        const QByteArray unchecked("verify_asan_link_order=0");
        return options.isEmpty() ? unchecked : options + ':' + unchecked;
    }

    const ScopedEnv m_preload{"LD_PRELOAD", ENTEST_FAULTS};
    const ScopedEnv m_fault;
    // The sanitized build's encryptor refuses to start with a library loaded ahead of its runtime.
    const ScopedEnv m_asan{"ASAN_OPTIONS", withLinkOrderUnchecked(qgetenv("ASAN_OPTIONS"))};
};

}  // namespace

// A package counts as written only once it lasts: when it cannot be synced before it takes its name,
// or its folder after, the export fails and marks nothing. An earlier file of the package's name stays
// as it was when the package could not take the name, and a package that took it stays, whole, when
// only its folder could not be synced, whether it replaced an earlier file or took a name nobody had:
// the operator is told so. Never is the name left empty.
TEST(ExportRun, APackageThatCannotBeSyncedMarksNothingAndLeavesTheEarlierOrTheNewFile) {
    const struct {
        const char* what;
        bool encrypted;
        bool folder;   // else the package itself
        bool earlier;  // a file of the package's name is there before
    } cases[] = {
        {"plain, the package", false, false, true},
        {"plain, its folder", false, true, true},
        {"plain, its folder, a new name", false, true, false},
        {"handed to the encryptor, the package", true, false, true},
        {"handed to the encryptor, its folder", true, true, true},
        {"handed to the encryptor, its folder, a new name", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        if (c.encrypted) t.useKey(signedin::taxId);
        const QString packageFolder = c.encrypted ? t.folder.path() : t.out.path();
        const QString package =
            QDir(packageFolder)
                .filePath(exchangedoc::baseName(exchangedoc::Type::Pending, signedin::taxId, Clock::now()) +
                          QStringLiteral(".zip"));
        if (c.earlier) {
            QFile earlier(package);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        syncfaults::FailingSync sync(c.folder ? syncfaults::folderPattern(packageFolder)
                                              : QStringLiteral(R"(.*/RZ[^/]*\.zip\.part-[0-9a-f]{32})"));
        t.messages.answerPath(t.out.path());

        EXPECT_EQ(t.exportPending(), exportrun::Failed);

        EXPECT_GT(sync.failed(), 0);
        EXPECT_TRUE(t.state.failure.contains(causeOf(EIO))) << t.state.failure.toStdString();
        EXPECT_EQ(t.marks(), untouched);
        EXPECT_TRUE(t.lastLogRow().isEmpty());
        EXPECT_EQ(exportFilesIn(packageFolder), QStringList{QFileInfo(package).fileName()});
        if (c.folder) {
            EXPECT_EQ(
                t.messages.last().text,
                QStringLiteral("文件“%1”已写入，但其所在的文件夹无法同步到磁盘：%2。发票未标记为已导出，数据导出失败")
                    .arg(package, causeOf(EIO)));
            EXPECT_TRUE(readAll(package).startsWith("PK"));
        } else {
            EXPECT_EQ(t.messages.last().text, QStringLiteral("数据导出失败"));
            EXPECT_EQ(readAll(package), QByteArray("earlier"));
        }
        if (c.encrypted) {
            EXPECT_EQ(everythingIn(t.out.path()), QStringList());
        }
    }
}

// The encrypted file likewise: when its folder cannot be synced once it has its name, it stays there
// whole, in place of an earlier file of that name or under a name nobody had, the export fails with
// the cause, and nothing is marked.
TEST(ExportRun, AnEncryptedFileWhoseFolderCannotBeSyncedStaysAndNothingIsMarked) {
    for (const bool earlierFile : {true, false}) {
        SCOPED_TRACE(earlierFile ? "over an earlier file" : "a new name");
        Enterprise t;
        ASSERT_TRUE(t.ready);
        const TestCertificate cert = t.useKey(signedin::taxId);
        const QString dat = t.out.filePath(
            exchangedoc::baseName(exchangedoc::Type::Pending, signedin::taxId, Clock::now()) + QStringLiteral(".dat"));
        if (earlierFile) {
            QFile earlier(dat);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        t.messages.answerPath(t.out.path());
        {
            EncryptorFault failing("folder");
            EXPECT_EQ(t.exportPending(), exportrun::Failed);
        }
        EXPECT_EQ(t.messages.last().text,
                  QStringLiteral("文件“%1”已写入，但其所在的文件夹无法同步到磁盘：%2。发票未标记为已导出，数据导出失败")
                      .arg(dat, causeOf(EIO)));
        EXPECT_EQ(t.marks(), untouched);
        EXPECT_EQ(everythingIn(t.out.path()), QStringList{QFileInfo(dat).fileName()});
        EXPECT_TRUE(decrypt(readAll(dat), cert).startsWith("PK"));
    }
}

// The encryptor's file lasts as well, or the encryptor fails, says why and leaves no file (exit code
// 5): a disk that is full while it writes or syncs is told as such. A folder that cannot be synced
// once the file has its name is told too (exit code 6), and the file, whole, stays.
TEST(PackageEncryptor, AFileThatCannotBeWrittenOrSyncedFailsWithItsCause) {
    const struct {
        const char* fault;
        int error;
        bool named;
    } faults[] = {{"write", ENOSPC, false}, {"fsync", ENOSPC, false}, {"folder", EIO, true}};
    for (const auto& [fault, error, named] : faults) {
        SCOPED_TRACE(fault);
        Enterprise t;
        ASSERT_TRUE(t.ready);
        t.useKey(signedin::taxId);
        const QString package = t.folder.file(QStringLiteral("package.zip"));
        QFile file(package);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the package");
        file.close();
        const QString dat = t.out.filePath(QStringLiteral("out.dat"));
        ASSERT_TRUE(packageencryptor::writeHandOff(t.folder.path(), {package, dat, t.dm->KeyPath, signedin::taxId}));

        packageencryptor::Outcome outcome;
        {
            EncryptorFault failing(fault);
            outcome = packageencryptor::run(t.folder.path(), dat);
        }

        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.reason.contains(named ? QStringLiteral("(6)") : QStringLiteral("(5)")))
            << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.reason.contains(causeOf(error))) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.folderNotSynced, named ? causeOf(error) : QString());
        EXPECT_EQ(everythingIn(t.out.path()), named ? QStringList{QStringLiteral("out.dat")} : QStringList());
    }
}

// The encryptor writes its file under the program's own scratch name and no other: killed the moment
// its complete file is to take its name, it leaves that file as "<dat>.part-<32 hex>", which the next
// export into the folder takes away; that export's file is then all the folder holds.
TEST(ExportRun, AnEncryptorKilledBeforeNamingItsFileLeavesOnlyTheProgramsScratchName) {
    Enterprise t;
    ASSERT_TRUE(t.ready);
    const TestCertificate cert = t.useKey(signedin::taxId);
    t.messages.answerPath(t.out.path());
    {
        EncryptorFault killed("name");
        EXPECT_EQ(t.exportPending(), exportrun::Failed);
    }
    EXPECT_EQ(t.marks(), untouched);
    const QStringList left = everythingIn(t.out.path());
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(scratchfiles::isEncryptedPart(left.first())) << left.first().toStdString();
    EXPECT_TRUE(decrypt(readAll(QDir(t.out.path()).filePath(left.first())), cert).startsWith("PK"))
        << "the whole encrypted package";

    Clock::advance(1);
    t.messages.answerPath(t.out.path());
    ASSERT_EQ(t.exportPending(), exportrun::Written) << t.state.failure.toStdString();
    EXPECT_EQ(everythingIn(t.out.path()), QStringList{QFileInfo(t.state.ExportFilePath).fileName()});
}
