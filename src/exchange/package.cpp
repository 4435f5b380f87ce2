#include "package.h"

#include <zip.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "partfile.h"

namespace package {

namespace {

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Bytes gathered before they go to the deflating thread, and how many pieces may wait for it. Writing
// the document is faster than compressing it: the writer may run up to 16 MB ahead, so it is done,
// and free for the rest of the export, well before the last bytes are compressed; beyond that it is
// held back rather than the document piling up in memory.
constexpr qsizetype pieceSize = 256 * 1024;
constexpr size_t waitingPieces = 64;

// What a ZIP reader sees in the local header of an entry deflated at the highest level
// (general-purpose bits 1-2 set to "maximum"), and the version a reader needs for deflate.
constexpr zip_uint16_t maximumDeflateFlag = 0x2;
constexpr zip_uint16_t deflateLevelBits = 0x6;
constexpr zip_uint8_t deflateVersionNeeded = 20;
// A regular file readable by all, writable by its owner, as the entry of a file on Unix.
constexpr zip_uint32_t regularFileAttributes = (0100644u) << 16;

}  // namespace

// Deflates, on its own thread, the pieces handed to it (raw deflate at level 9 with zlib's default
// window and memory), keeping the compressed entry, its CRC and its size for the package.
struct EntryWriter::Deflater {
    Deflater() {
        if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw PackError(QStringLiteral("压缩初始化失败"));
        thread = std::thread([this] { run(); });
    }

    // An entry given up on is not compressed to its end.
    ~Deflater() {
        {
            std::lock_guard lock(mutex);
            pieces.clear();
            abandoned = true;
        }
        end();
        deflateEnd(&stream);
    }

    // Waits while too many pieces wait. False once compressing has failed.
    bool add(QByteArray piece) {
        std::unique_lock lock(mutex);
        roomLeft.wait(lock, [&] { return pieces.size() < waitingPieces || failed; });
        if (failed) return false;
        pieces.push_back(std::move(piece));
        piecesWaiting.notify_one();
        return true;
    }

    // The last piece has been added; returns once everything is deflated. False when it failed.
    bool end() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        piecesWaiting.notify_one();
        if (thread.joinable()) thread.join();
        return !failed;
    }

    void run() {
        for (;;) {
            QByteArray piece;
            bool last = false;
            {
                std::unique_lock lock(mutex);
                piecesWaiting.wait(lock, [&] { return !pieces.empty() || ended; });
                if (abandoned) return;
                if (!pieces.empty()) {
                    piece = std::move(pieces.front());
                    pieces.pop_front();
                }
                last = ended && pieces.empty();
            }
            roomLeft.notify_one();
            if (!deflatePiece(piece, last)) {
                std::lock_guard lock(mutex);
                failed = true;
                pieces.clear();
                roomLeft.notify_all();
                return;
            }
            if (last) return;
        }
    }

    bool deflatePiece(const QByteArray& piece, bool last) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.constData()), size_t(piece.size()));
        size += quint64(piece.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            if (compressed.size() - used < 64 * 1024) compressed.resize(qMax(compressed.size() * 2, used + pieceSize));
            stream.next_out = reinterpret_cast<Bytef*>(compressed.data() + used);
            stream.avail_out = uInt(compressed.size() - used);
            const int result = deflate(&stream, flush);
            used = compressed.size() - stream.avail_out;
            if (result == Z_STREAM_ERROR) return false;
            if (last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0) return true;
        }
    }

    z_stream stream{};
    std::thread thread;
    std::mutex mutex;
    std::condition_variable piecesWaiting;
    std::condition_variable roomLeft;
    std::deque<QByteArray> pieces;
    bool ended = false;
    bool abandoned = false;
    std::atomic<bool> failed = false;
    // Touched by the deflating thread only until it has been joined.
    QByteArray compressed;
    qsizetype used = 0;
    uLong crc = crc32_z(0, nullptr, 0);
    quint64 size = 0;
};

namespace {

// The compressed entry as libzip's source: stated as already deflated, with its CRC and sizes, so
// libzip copies it into the package as it stands and writes the headers around it.
struct DeflatedSource {
    const QByteArray* bytes;
    qsizetype length;
    quint32 crc;
    quint64 size;
    time_t written;
    qsizetype position = 0;
    std::function<void()> whileWriting = {};  // called at the first read, then dropped
    zip_error_t error{};
};

zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<DeflatedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            source.position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // libzip reads the entry only once it has opened its scratch file for the package. Nothing
            // thrown may cross libzip: it fails the package instead.
            if (source.whileWriting) {
                try {
                    std::exchange(source.whileWriting, nullptr)();
                } catch (...) {
                    zip_error_set(&source.error, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
            }
            const qsizetype n = qMin(qsizetype(length), source.length - source.position);
            std::memcpy(data, source.bytes->constData() + source.position, size_t(n));
            source.position += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
            if (!stat) return -1;
            zip_stat_init(stat);
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                          ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
            stat->size = source.size;
            stat->comp_size = zip_uint64_t(source.length);
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->crc = source.crc;
            stat->mtime = source.written;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &source.error);
            if (!attributes) return -1;
            attributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_VERSION_NEEDED |
                                ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES |
                                ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
            attributes->host_system = ZIP_OPSYS_UNIX;
            attributes->version_needed = deflateVersionNeeded;
            attributes->external_file_attributes = regularFileAttributes;
            attributes->general_purpose_bit_flags = maximumDeflateFlag;
            attributes->general_purpose_bit_mask = deflateLevelBits;
            return sizeof(zip_file_attributes_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                                  -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

EntryWriter::EntryWriter(const QString& zipPath, const QString& entryName)
    : m_zipPath(zipPath), m_entryName(entryName.toUtf8()), m_deflater(std::make_unique<Deflater>()) {
    m_pending.reserve(pieceSize);
    open(QIODevice::WriteOnly);
}

EntryWriter::~EntryWriter() = default;

qint64 EntryWriter::writeData(const char* data, qint64 size) {
    if (!m_deflater) {
        setErrorString(QStringLiteral("压缩包已完成"));
        return -1;
    }
    m_pending.append(data, qsizetype(size));
    if (m_pending.size() >= pieceSize) handOn();
    if (m_deflater->failed) {
        setErrorString(QStringLiteral("压缩失败"));
        return -1;
    }
    return size;
}

void EntryWriter::handOn() {
    QByteArray piece;
    piece.reserve(pieceSize);
    piece.swap(m_pending);
    m_deflater->add(std::move(piece));
}

void EntryWriter::finish(const std::function<void()>& whileWriting, const std::function<void()>& beforeNaming) {
    if (!m_deflater) throw PackError(QStringLiteral("压缩包已完成"));
    // The deflater goes when this returns or throws, and with it the thread.
    const std::unique_ptr<Deflater> deflater = std::move(m_deflater);
    if (!m_pending.isEmpty()) {
        deflater->add(std::move(m_pending));
        m_pending.clear();
    }
    if (!deflater->end()) throw PackError(QStringLiteral("压缩失败"));
    close();

    // The package is written under a scratch name of ours beside its place and takes its name only
    // once libzip has closed it, so a failure never leaves half a package under that name. libzip in
    // turn writes it under its own scratch name (ours and six more characters) and renames it to ours
    // on close. A run killed meanwhile leaves a file the clean-ups know by that name alone.
    const QString part = partfile::nameFor(m_zipPath);
    const QByteArray target = QFile::encodeName(part);
    int code = 0;
    zip_t* archive = zip_open(target.constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw PackError(text);
    }
    const auto fail = [&](zip_error_t* error) {
        const QString text = zipErrorText(error);
        zip_discard(archive);
        throw PackError(text);
    };
    DeflatedSource state{&deflater->compressed, deflater->used, quint32(deflater->crc), deflater->size,
                         std::time(nullptr)};
    state.whileWriting = whileWriting;
    zip_error_init(&state.error);
    zip_source_t* source = zip_source_function(archive, deflatedSource, &state);
    if (!source) fail(zip_get_error(archive));
    if (zip_file_add(archive, m_entryName.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        fail(zip_get_error(archive));
    }
    if (zip_close(archive) < 0) fail(zip_get_error(archive));
    zip_error_fini(&state.error);

    try {
        if (beforeNaming) beforeNaming();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // libzip never syncs what it wrote: putInPlace makes sure the package lasts before it counts as
    // written.
    bool named = false;
    if (!partfile::putInPlace(part, m_zipPath, &named)) {
        const QString text = QString::fromLocal8Bit(std::strerror(errno));
        if (named) throw FolderNotSynced(text);
        QFile::remove(part);
        throw PackError(text);
    }
}

void packFile(const QString& source, const QString& zipPath) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) throw PackError(file.errorString());
    EntryWriter entry(zipPath, QFileInfo(source).fileName());
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(piece.data(), piece.size());
        if (read < 0) throw PackError(file.errorString());
        if (read == 0) break;
        if (entry.write(piece.constData(), read) != read) throw PackError(entry.errorString());
    }
    entry.finish();
}

}  // namespace package
