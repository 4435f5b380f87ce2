// The export for certification at 100,000 pending invoices: writing the RZ00100 document and packing it:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_exportdoc && build/bench/bench_exportdoc
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "connection.h"
#include "exchangedoc.h"
#include "package.h"

namespace {

// A data file with n pending invoices of one export period; every third one read from a barcode,
// every fifth with a machine number, every tenth with three goods lines.
struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        conn.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, rzcs, ybs, hzfw, "
                      "xfmc, gfmc, wphs, macno, csrq) "
                      "SELECT printf('%010d', 1100094140 + i % 1000), printf('%08d', i), '110101123456789', "
                      "printf('3101019876%05d', i % 50000), '2026-11-02 00:00:00', i * 1.25, i * 0.17, "
                      "printf('%084d', i), printf('2611%04d%02dA0%02d', i / 25, i % 25 + 1, i % 100), "
                      "CASE i % 4 WHEN 0 THEN '02' ELSE '06' END, 0, 0, CASE WHEN i % 3 = 0 THEN 'Y' END, "
                      "'北京某某有限公司', '测试企业', '3', CASE WHEN i % 5 = 0 THEN printf('4990%08d', i) END, "
                      "'2026-12-15 00:00:00' FROM n"),
                  {n});
        conn.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 10 FROM n WHERE i + 10 <= ?), "
                           "line(k) AS (VALUES (1), (2), (3)) "
                           "INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum) "
                           "SELECT printf('%010d', 1100094140 + i % 1000), printf('%08d', i), k, '钢材', '吨', k "
                           "FROM n, line ORDER BY i, k"),
            {n});
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

// Built once per size; closed before the application object goes, whose SQL driver they use.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixture(int n) {
    auto& f = fixtures[n];
    if (!f) f = std::make_unique<Fixture>(n);
    return *f;
}

const exchangedoc::Head head{QStringLiteral("110101123456789"), QStringLiteral("测试企业"), QDate(2026, 12, 12)};

// The document alone, into a file.
void WritePending(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const QString document = f.dir.filePath(QStringLiteral("alone.xml"));
    for (auto _ : state) {
        QFile out(document);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        benchmark::DoNotOptimize(exchangedoc::write(f.conn, {}, exchangedoc::Type::Pending, head, out));
    }
}
BENCHMARK(WritePending)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void WriteAndPackPending(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const QString document = f.dir.filePath(QStringLiteral("RZ00100.xml"));
    const QString package = f.dir.filePath(QStringLiteral("RZ00100.zip"));
    for (auto _ : state) {
        QFile out(document);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        benchmark::DoNotOptimize(exchangedoc::write(
            f.conn, {}, exchangedoc::Type::Pending,
            {QStringLiteral("110101123456789"), QStringLiteral("测试企业"), QDate(2026, 12, 12)}, out));
        out.close();
        package::packFile(document, package);
        state.counters["document_bytes"] = double(QFile(document).size());
        state.counters["package_bytes"] = double(QFile(package).size());
    }
}
BENCHMARK(WriteAndPackPending)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixtures.clear();
    return 0;
}
