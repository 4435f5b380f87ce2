// Data paths of the application frame at 10k to 1M stored invoices:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_frame && build/bench/bench_frame
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "monthstatistics.h"

namespace {

// A data file with n invoices entered over the last 24 months, most of them long ago.
struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        conn.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, rzrq, kprq, mw) "
                      "SELECT printf('%010d', i % 1000), printf('%08d', i), printf('2612%04d%02dA0%04d', i / 25, i % "
                      "25 + 1, i % 10000), "
                      "CASE i % 4 WHEN 0 THEN '06' WHEN 1 THEN '02' WHEN 2 THEN '00' ELSE '01' END, i % 2, "
                      "i * 1.25, i * 0.17, strftime('%Y-%m-%d 00:00:00', '2026-12-12', printf('-%d days', i % 730)), "
                      "'2026-11-01 00:00:00', printf('%084d', i) FROM n"),
                  {n});
        // As the sign-in leaves the file: upgraded, with the store's index and running totals.
        conn.close();
        dbmaintenance::upgradeDataFile(path);
        conn.open(path);
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

// Closed before the application object goes, so their connections and temporary folders do too.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixture(int n) {
    auto& f = fixtures[n];
    if (!f) f = std::make_unique<Fixture>(n);
    return *f;
}

void RefreshSum(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(MonthStatistics::compute(f.conn, QDate(2026, 12, 12)));
}
BENCHMARK(RefreshSum)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void OpenInvoiceSetAndScroll(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        DataSet set(QStringLiteral("dd_dktemp"), &f.conn);
        set.setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"));
        set.open();
        for (int i = 0; i < 40; ++i) {
            benchmark::DoNotOptimize(set.value(QStringLiteral("mw")));
            set.next();
        }
        set.last();
        benchmark::DoNotOptimize(set.value(QStringLiteral("sy")));
    }
}
BENCHMARK(OpenInvoiceSetAndScroll)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void LocateByIndexKey(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    DataSet set(QStringLiteral("dd_dktemp2"), &f.conn);
    set.setTable(QStringLiteral("dktemp"), QStringLiteral("sy"));
    set.open();
    int i = 0;
    for (auto _ : state) {
        const int n = 1 + (i++ * 7919) % int(state.range(0));
        benchmark::DoNotOptimize(set.locate(QStringLiteral("sy"), QStringLiteral("2612%1%2A0%3")
                                                                      .arg(n / 25, 4, 10, QLatin1Char('0'))
                                                                      .arg(n % 25 + 1, 2, 10, QLatin1Char('0'))
                                                                      .arg(n % 10000, 4, 10, QLatin1Char('0'))));
    }
}
BENCHMARK(LocateByIndexKey)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A pass over every row by next(), reading every column, as an export does.
void WalkEveryRow(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    DataSet set(QStringLiteral("dd_dktemp"), &f.conn);
    set.setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"));
    set.open();
    const QStringList fields = set.fieldNames();
    for (auto _ : state) {
        for (set.first(); !set.eof(); set.next())
            for (const QString& field : fields) benchmark::DoNotOptimize(set.text(field));
    }
}
BENCHMARK(WalkEveryRow)->Arg(100000)->Unit(benchmark::kMillisecond);

// The sign-in's part on the data files: upgrades checked, the data module's sets opened.
void ConnectEnterprise(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    const QString taxId = QStringLiteral("110101123456789");
    f.conn.close();
    QFile::copy(f.path, folder.filePath(QStringLiteral("data/") + taxId + QStringLiteral(".dat")));
    f.conn.open(f.path);
    for (const char* name : {"mfcbuildb.dll", "mfcdou.dll"}) {
        const QString target = QLatin1String(name) == QLatin1String("mfcbuildb.dll")
                                   ? folder.filePath(QStringLiteral("data/") + taxId + QStringLiteral("b.dat"))
                                   : folder.filePath(QLatin1String(name));
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/") + QLatin1String(name), target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    TDataModule1 dm(folder.path());
    dm.AppPath = folder.path() + QLatin1Char('/');
    dm.CurNsdjh = taxId;
    for (auto _ : state) {
        dm.connectEnterprise();
        benchmark::DoNotOptimize(dm.dd_dktemp->recordCount());
    }
}
BENCHMARK(ConnectEnterprise)->Arg(100000)->Unit(benchmark::kMillisecond);

// A backup as the settings window makes it: the copy the operator chose and the automatic copy beside
// the program, each written, synced and given its name.
void WriteBackup(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(QStringLiteral("saved.mbk"));
    const QDateTime moment(QDate(2026, 12, 12), QTime(10, 30));
    for (auto _ : state) {
        const backup::BackupResult result = backup::writeBackup(f.conn, target, folder.path(), moment);
        if (!result.ok || result.automaticCopy.isEmpty()) {
            state.SkipWithError(result.error.toUtf8().constData());
            break;
        }
    }
    state.counters["backup_bytes"] = double(QFileInfo(target).size());
}
BENCHMARK(WriteBackup)->Arg(100000)->Unit(benchmark::kMillisecond);

// A program folder as the start finds it: the installed databases and one enterprise whose data file
// is the fixture's.
struct ProgramFolder {
    explicit ProgramFolder(Fixture& f) {
        QDir(folder.path()).mkpath(QStringLiteral("data"));
        for (const char* name : {"Mfcqv.dll", "mfcbuild.dll", "mfcbuildb.dll", "mfcdou.dll"}) {
            const QString target = folder.filePath(QLatin1String(name));
            QFile::copy(QStringLiteral(STAGED_APP_DIR "/") + QLatin1String(name), target);
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        f.conn.close();
        QFile::copy(f.path, folder.filePath(QStringLiteral("data/") + taxId + QStringLiteral(".dat")));
        f.conn.open(f.path);
        QFile::copy(folder.filePath(QStringLiteral("mfcbuildb.dll")),
                    folder.filePath(QStringLiteral("data/") + taxId + QStringLiteral("b.dat")));
    }
    QTemporaryDir folder;
    const QString taxId = QStringLiteral("110101123456789");
};

// What runs before the login window can be used: the leftovers of killed runs removed, every data
// file compacted when worth it, the templates upgraded.
void StartUpBeforeLogin(benchmark::State& state) {
    ProgramFolder program(fixture(int(state.range(0))));
    for (auto _ : state) {
        dbmaintenance::compactAllData(program.folder.path());
        dbmaintenance::upgradeTemplates(program.folder.path());
    }
}
BENCHMARK(StartUpBeforeLogin)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The sign-in's work on the files: both files checked for damage, upgrades checked, the data
// module's sets opened.
void SignInChecksAndConnects(benchmark::State& state) {
    ProgramFolder program(fixture(int(state.range(0))));
    TDataModule1 dm(program.folder.path());
    dm.AppPath = program.folder.path() + QLatin1Char('/');
    dm.CurNsdjh = program.taxId;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmaintenance::damageOf(dm.dataFilePath()));
        benchmark::DoNotOptimize(dbmaintenance::damageOf(dm.logFilePath()));
        dm.connectEnterprise();
        benchmark::DoNotOptimize(dm.dd_dktemp->recordCount());
    }
}
BENCHMARK(SignInChecksAndConnects)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixtures.clear();
    return 0;
}
