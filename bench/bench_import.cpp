// Import of certification results and the volume tree at 1M stored invoices:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_import && build/bench/bench_import
// Limits: 100,000 result rows read, staged and applied in < 3 s; a month of 9,999 volumes listed
// in < 100 ms; the message on 250,000 rows left out built in < 50 ms; an entity bomb refused in
// < 1 ms.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "connection.h"
#include "gbk.h"
#include "importapply.h"
#include "importreader.h"
#include "importstaging.h"
#include "monthstatistics.h"
#include "volumemaintenance.h"

namespace {

const QString taxId = QStringLiteral("110101123456789");

// A data file with n invoices filed 25 to a volume in month 2612, and one month (2611) that fills
// all 9,999 volumes; entered through November, with the running month totals a data file gains at
// sign-in, so that results applied move invoices between their groups.
struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        conn.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                      "INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, sl, kprq, rzrq, xfdjh, nsdjh, mw) "
                      "SELECT '1100261130', printf('%08d', i), "
                      "printf('%s%04d%02dA0%04d', CASE WHEN i < 249975 THEN '2611' ELSE '2612' END, "
                      "(i / 25) % 9999 + 1, i % 25 + 1, i % 10000), "
                      "'06', 1, 100, 13, 13, '2026-11-02 00:00:00', printf('2026-11-%02d 00:00:00', i % 28 + 1), "
                      "'310101987654321', '110101123456789', "
                      "printf('%084d', i) FROM n"),
                  {n});
        MonthStatistics::installTotals(conn);
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

std::unique_ptr<Fixture> fixture;

// An RZ00101 package answering `rows` invoices, those stored last (a month is stored together),
// results "00" and "02" in turn.
QByteArray resultPackage(int rows, const QTemporaryDir& dir) {
    QString xml = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<body><head><code>RZ00101</code><t/>"
                      "<nsr>%1</nsr><a/><b/><c/><rows>%2</rows></head><data>")
                      .arg(taxId)
                      .arg(rows);
    for (int r = 0; r < rows; ++r) {
        const int i = 900000 + r;
        xml += QStringLiteral(
                   "<row><dm>1100261130</dm><hm>%1</hm><gf>%2</gf><xf>310101987654321</xf><kr>20261102</kr>"
                   "<je>100.00</je><se>13.00</se><mw>0</mw><sy/><jg>%3</jg><rq>20261215</rq></row>")
                   .arg(i, 8, 10, QLatin1Char('0'))
                   .arg(taxId, r % 2 ? QStringLiteral("02") : QStringLiteral("00"));
    }
    xml += QStringLiteral("</data></body>\n");
    const QByteArray document = gbk::encode(xml);
    const QString path = dir.filePath(QStringLiteral("answer.zip"));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_file_add(archive, "answer.xml", zip_source_buffer(archive, document.constData(), document.size(), 0), 0);
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void ImportAndApply(benchmark::State& state) {
    if (!fixture) fixture = std::make_unique<Fixture>(1000000);
    Connection& data = fixture->conn;
    QTemporaryDir dir;
    const QByteArray package = resultPackage(int(state.range(0)), dir);
    for (auto _ : state) {
        state.PauseTiming();
        data.exec(QStringLiteral("DELETE FROM dkdatain"));
        data.exec(QStringLiteral("UPDATE dktemp SET jg = '06', file = NULL, ybs = 1 WHERE file IS NOT NULL"));
        state.ResumeTiming();
        const importreader::ReadResult read =
            importreader::readPackage(package, QStringLiteral("answer.xml"), importreader::Format::Rz00101, taxId);
        const importstaging::Outcome staged =
            importstaging::stage(data, read.rows, importreader::Format::Rz00101, QStringLiteral("answer.zip"));
        const importapply::Counts counts =
            importapply::applyPass(data, importreader::Format::Rz00101, QStringLiteral("answer.zip"));
        state.counters["staged"] = staged.staged;
        state.counters["applied"] = counts.applied;
    }
}
BENCHMARK(ImportAndApply)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void VolumesOfAFullMonth(benchmark::State& state) {
    if (!fixture) fixture = std::make_unique<Fixture>(1000000);
    for (auto _ : state) {
        const auto volumes = volumemaintenance::volumes(fixture->conn, QStringLiteral("2611"));
        state.counters["volumes"] = double(volumes.size());
    }
}
BENCHMARK(VolumesOfAFullMonth)->Unit(benchmark::kMillisecond);

// The reading alone, which the limit above includes.
void ReadOnly(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray package = resultPackage(int(state.range(0)), dir);
    for (auto _ : state) {
        const auto read =
            importreader::readPackage(package, QStringLiteral("answer.xml"), importreader::Format::Rz00101, taxId);
        state.counters["rows"] = double(read.rows.size());
    }
}
BENCHMARK(ReadOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The message on the rows left out of a month's answer, built for 250,000 keys: < 50 ms, and
// growing linearly with the keys (compare the two sizes).
void UnmatchedKeysText(benchmark::State& state) {
    QStringList keys;
    keys.reserve(state.range(0));
    for (int i = 0; i < state.range(0); ++i)
        keys << QStringLiteral("2611%1A%2")
                    .arg(i / 25 % 9999 + 1, 4, 10, QLatin1Char('0'))
                    .arg(i, 9, 10, QLatin1Char('0'));
    for (auto _ : state) benchmark::DoNotOptimize(importstaging::unmatchedText(keys));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(UnmatchedKeysText)->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A document whose document type declares an entity that expands a thousand million times: refused
// before anything is expanded, < 1 ms.
void EntityBombRefused(benchmark::State& state) {
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE body [<!ENTITY a0 \"laugh\">";
    for (int i = 1; i < 10; ++i)
        document += QStringLiteral("<!ENTITY a%1 \"%2\">")
                        .arg(i)
                        .arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10))
                        .toLatin1();
    document += "]><body><head><code>&a9;</code></head><data/></body>";
    for (auto _ : state) {
        const auto read = importreader::readDocument(document, importreader::Format::Rz00101, taxId);
        if (read.ok()) state.SkipWithError("the bomb was read");
    }
}
BENCHMARK(EntityBombRefused)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixture.reset();
    benchmark::Shutdown();
    return 0;
}
