// The export for certification at 100,000 pending invoices: writing the RZ00100 document and packing
// it, and the whole export (selection, document, package on disk, marks) against deflating the same
// document's bytes at level 9 alone; the counter ratio is the first over the second (at most 1.5):
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_exportdoc && build/bench/bench_exportdoc
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "connection.h"
#include "exchangedoc.h"
#include "exportrun.h"
#include "exportselection.h"
#include "messageservice.h"
#include "package.h"

namespace {

// A data file with n pending invoices of one export period; every third one read from a barcode,
// every fifth with a machine number, every tenth with three goods lines.
struct Fixture {
    // Copies the staged data file into the temporary folder, then fills it with one recursive
    // insert. With n = 100000, i runs from 1 to 100000 and the codes cycle over 1000 values. Row i
    // = 15 takes both the 'Y' and the machine number printf('4990%08d', 15), which is
    // 499000000015.
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        // Gives the owner read and write on the copy, so the inserts below can write to it.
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
        // Only every tenth i, from 10 up to n, gets three lines, so n = 100000 adds 10,000 × 3 =
        // 30,000 rows. Their code and number use the same printf expressions as the invoice of
        // that i, which ties each line to its invoice. ORDER BY i, k writes one invoice's lines
        // together.
        conn.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 10 FROM n WHERE i + 10 <= ?), "
                           "line(k) AS (VALUES (1), (2), (3)) "
                           "INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum) "
                           "SELECT printf('%010d', 1100094140 + i % 1000), printf('%08d', i), k, '钢材', '吨', k "
                           "FROM n, line ORDER BY i, k"),
            {n});
    }
    // The folder is declared before path, whose initializer calls dir.filePath, so it is built
    // first. It is also destroyed last, after the connection to the file inside it has closed.
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

// Built once per size; closed before the application object goes, whose SQL driver they use.
std::map<int, std::unique_ptr<Fixture>> fixtures;

// A size's fixture is built and filled on its first request only. Later benchmarks with the same
// argument reuse its rows and any files already written into its folder.
Fixture& fixture(int n) {
    auto& f = fixtures[n];
    if (!f) f = std::make_unique<Fixture>(n);
    return *f;
}

// Shared by the plain write and the whole export. Its tax id equals the nsdjh written into every
// fixture row.
const exchangedoc::Head head{QStringLiteral("110101123456789"), QStringLiteral("测试企业"), QDate(2026, 12, 12)};

// The document alone, into a file.
void WritePending(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const QString document = f.dir.filePath(QStringLiteral("alone.xml"));
    // Truncating on each iteration keeps the file at one document's size. The QFile closes at the
    // end of each pass.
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
        // Closing first flushes every byte to disk before packFile reads the document back.
        out.close();
        package::packFile(document, package);
        // Both counters are overwritten on each pass, so they report the last iteration's sizes.
        state.counters["document_bytes"] = double(QFile(document).size());
        state.counters["package_bytes"] = double(QFile(package).size());
    }
}
BENCHMARK(WriteAndPackPending)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The operator of the whole export: always picks the same folder.
class PickingFolder : public MessageService {
public:
    // Installs itself as the message service while it lives and uninstalls on destruction, so its
    // scope bounds its use.
    explicit PickingFolder(const QString& folder) : m_folder(folder) { MessageService::install(this); }
    ~PickingFolder() override { MessageService::install(nullptr); }
    // Every question gets the default answer the caller passed in.
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons, MsgAnswer answer) override { return answer; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    // Every folder prompt of the export gets the same folder.
    QString folderName(const QString&, const QString&) override { return m_folder; }

private:
    QString m_folder;
};

// Deflate at level 9 in memory, as gzip -9 does it, without the file around it.
qint64 deflatedSize(const QByteArray& bytes) {
    // Negative window bits give a raw deflate stream with no zlib or gzip header or trailer.
    // deflateBound sizes the output so that a single Z_FINISH call has room for all of it.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const qint64 size = qint64(stream.total_out);
    deflateEnd(&stream);
    return size;
}

// Time is kept by hand with QElapsedTimer around MakeXml and around the deflate, summed over
// iterations and averaged at the end. For example, 300 ms of export against 240 ms of deflate
// gives a ratio of 1.25.
void WholeExportAgainstDeflate(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    const QString folder = f.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    PickingFolder operatorPicks(folder);
    exportselection::Selection selection;
    selection.period = exportselection::Period::ofTaxMonth(2026, 11);
    exportrun::Context context;
    context.data = &f.conn;
    context.programFolder = f.dir.path();
    context.taxId = head.taxId;
    context.enterpriseName = head.enterpriseName;
    context.outType = QStringLiteral("0");
    exportrun::State exportState;

    double exportMs = 0;
    double deflateMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const exportrun::Result result = exportrun::MakeXml(selection.where(), context, exportState);
        exportMs += double(clock.nsecsElapsed()) / 1e6;
        // A failed export stops the run with the export state's failure text, and no deflate is
        // timed for that pass.
        if (result != exportrun::Written) {
            state.SkipWithError(exportState.failure.toUtf8().constData());
            break;
        }
        // Rewriting the document into memory is paused, outside the framework's time and both
        // hand-kept clocks.
        state.PauseTiming();
        // The same document's bytes; the marks just made do not change them.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        exchangedoc::write(f.conn, selection.where(), exchangedoc::Type::Pending, head, buffer);
        // The restart makes deflateMs cover only the compression of the bytes.
        clock.restart();
        benchmark::DoNotOptimize(deflatedSize(bytes));
        deflateMs += double(clock.nsecsElapsed()) / 1e6;
        state.counters["document_bytes"] = double(bytes.size());
        state.ResumeTiming();
    }
    state.counters["export_ms"] = exportMs / double(state.iterations());
    state.counters["deflate9_ms"] = deflateMs / double(state.iterations());
    // The ratio is reported as 0 when no deflate time was recorded, instead of dividing by zero.
    state.counters["ratio"] = deflateMs > 0 ? exportMs / deflateMs : 0;
}
BENCHMARK(WholeExportAgainstDeflate)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Each fixture closes its connection, and then its temporary folder is removed with the data
    // file and the documents written into it.
    fixtures.clear();
    return 0;
}
