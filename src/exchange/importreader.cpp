#include "importreader.h"

#include <zip.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <memory>
#include <span>

#include "money.h"

namespace importreader {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

Entry refusedEntry() {
    return Entry{Refusal::NotAPackage, {}};
}

bool namesAPath(const QString& name) {
    return name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name == QLatin1String("..");
}

// The declared encoding must be GBK (or GB2312, which it contains): a document in any other
// encoding would be read wrongly byte by byte, so it is refused rather than guessed.
bool declaresGbk(const QByteArray& xml) {
    if (!xml.startsWith("<?xml")) return false;
    const qsizetype end = xml.indexOf("?>");
    if (end < 0) return false;
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9_-]+)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(xml.left(end)));
    if (!match.hasMatch()) return false;
    const QString name = match.captured(1).toUpper();
    return name == QLatin1String("GBK") || name == QLatin1String("GB2312");
}

// Single bytes below 0x80; a lead byte 0x81-0xFE with a trail byte 0x40-0xFE other than 0x7F.
// The converter maps some bytes outside that to private characters instead of failing.
bool isWellFormedGbk(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) continue;
        if (byte == 0x80 || byte == 0xFF || i + 1 >= bytes.size()) return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

std::optional<QString> decodeStrictly(const QByteArray& xml) {
    if (!isWellFormedGbk(xml)) return std::nullopt;
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(xml);
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) return std::nullopt;
    return text;
}

// An element as the reader sees it: its name and its text, that is the value of its first child
// node. An element without text is empty, never anything read before it.
struct Value {
    QString name;
    QString text;
};
using Values = std::vector<Value>;

// What the document holds at the places the reader looks: the children of the first `head` and the
// children of the children of the first `data`, wherever those two stand. Whitespace between
// elements and comments take no position.
struct Places {
    bool wellFormed = false;
    bool foundHead = false;
    bool foundData = false;
    Values head;
    size_t rows = 0;
};

// One pass over the text, without building a tree: a month's results come to 100,000 rows. Each
// row's children go to onRow as the row ends, and their slots serve the next row, so that a row
// costs no more than the texts it carries.
template <typename OnRow>
Places placesOf(const QString& text, OnRow&& onRow) {
    Places places;
    enum Role : unsigned { Head = 1, Data = 2, HeadChild = 4, Row = 8, RowChild = 16 };
    std::vector<unsigned> roles;  // of each open element
    Values row;                   // the slots of the row being read; the first `used` are its own
    size_t used = 0;
    // The value slots waiting for the first child node of the element just opened.
    struct Slot {
        bool inHead;
        size_t index;
    };
    std::vector<Slot> waiting;
    const auto valueAt = [&](const Slot& slot) -> Value& {
        return slot.inHead ? places.head[slot.index] : row[slot.index];
    };

    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters && reader.isWhitespace()) continue;
        // A document type could declare entities that expand without end; results never carry one.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) return {};
        if (!waiting.empty()) {
            if (token == QXmlStreamReader::Characters)
                for (const Slot& slot : waiting) valueAt(slot).text = reader.text().toString();
            waiting.clear();
        }
        if (token == QXmlStreamReader::StartElement) {
            const unsigned parent = roles.empty() ? 0 : roles.back();
            const QStringView name = reader.name();
            unsigned role = 0;
            if (parent & Head) {
                role |= HeadChild;
                places.head.push_back({name.toString(), {}});
                waiting.push_back({true, places.head.size() - 1});
            }
            if (parent & Data) {
                role |= Row;
                ++places.rows;
                used = 0;
            }
            if (parent & Row) {
                role |= RowChild;
                if (used == row.size()) row.emplace_back();
                Value& value = row[used];
                // Rows repeat their children's names; a slot keeps the one it had.
                if (value.name != name) value.name = name.toString();
                value.text = QString();
                waiting.push_back({false, used++});
            }
            if (!places.foundHead && name == u"head") {
                places.foundHead = true;
                role |= Head;
            }
            if (!places.foundData && name == u"data") {
                places.foundData = true;
                role |= Data;
            }
            roles.push_back(role);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!roles.empty()) {
                if (roles.back() & Row) onRow(std::span<const Value>(row.data(), used));
                roles.pop_back();
            }
        }
    }
    places.wellFormed = !reader.hasError();
    return places;
}

std::optional<QDate> documentDate(const QString& text) {
    if (text.size() != 8) return std::nullopt;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        digits[i] = c - u'0';
    }
    const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                     digits[6] * 10 + digits[7]);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Child positions of the values a row carries.
struct Layout {
    int children;
    int kprq, jhjje, jhjse, mw, sy, jg, rq;  // -1: not in this layout
};
constexpr Layout elevenChildren{11, 4, 5, 6, 7, 8, 9, 10};
constexpr Layout twelveChildren{12, 4, 5, 6, 7, 8, 10, 11};
constexpr Layout certifiedConsistent{8, 4, 5, 6, -1, -1, -1, 7};

const Layout& layoutOf(Format format, std::span<const Value> children) {
    if (format == Format::Rz00102) return certifiedConsistent;
    const bool withGd = children.size() > 9 && children[9].name == QLatin1String("gd");
    return withGd ? twelveChildren : elevenChildren;
}

// False when the row lacks a value it cannot be applied without.
bool readRow(std::span<const Value> children, const Layout& layout, ResultRow& row) {
    const auto at = [&](int position) { return position < 0 ? QString() : children[size_t(position)].text; };
    row.fpdm = at(0);
    row.fphm = at(1);
    row.nsdjh = at(2);
    row.xfdjh = at(3);
    row.mw = at(layout.mw);
    row.sy = at(layout.sy);
    row.jg = layout.jg < 0 ? QStringLiteral("00") : at(layout.jg);
    const auto kprq = documentDate(at(layout.kprq));
    const auto rq = documentDate(at(layout.rq));
    const auto amount = money::parseFen(at(layout.jhjje));
    const auto tax = money::parseFen(at(layout.jhjse));
    if (row.fpdm.isEmpty() || row.fphm.isEmpty() || row.jg.isEmpty() || !kprq || !rq || !amount || !tax) return false;
    row.kprq = *kprq;
    row.rq = *rq;
    row.jhjjeFen = *amount;
    row.jhjseFen = *tax;
    return true;
}

ReadResult refused(Refusal refusal, const QString& typeRead = {}) {
    ReadResult result;
    result.refusal = refusal;
    result.typeRead = typeRead;
    return result;
}

}  // namespace

QString typeCode(Format format) {
    return format == Format::Rz00101 ? QStringLiteral("RZ00101") : QStringLiteral("RZ00102");
}

QString expectedEntryName(const QString& packagePath) {
    const QString name = QFileInfo(packagePath).fileName();
    return name.left(name.size() - 4) + QStringLiteral(".xml");
}

Entry readEntry(const QByteArray& zipBytes, const QString& entryName) {
    if (zipBytes.isEmpty()) return refusedEntry();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return refusedEntry();
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return refusedEntry();
    }
    // The package holds exactly one document; a second entry, or one of another name, is not ours.
    if (zip_get_num_entries(archive.get(), 0) != 1) return refusedEntry();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
        !(stat.valid & ZIP_STAT_SIZE))
        return refusedEntry();
    const QString name = QString::fromUtf8(stat.name);
    if (namesAPath(name) || name.compare(entryName, Qt::CaseInsensitive) != 0) return refusedEntry();
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) return refusedEntry();
    if (stat.size > zip_uint64_t(maxDocumentBytes)) return refusedEntry();

    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), 0, 0));
    if (!entry) return refusedEntry();
    QByteArray bytes;
    bytes.reserve(qsizetype(stat.size));
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), chunk, sizeof chunk);
        if (read < 0) return refusedEntry();  // damaged data or a wrong checksum
        if (read == 0) break;
        // The header's size is the archive's word; the inflated bytes are counted again.
        if (bytes.size() + read > maxDocumentBytes) return refusedEntry();
        bytes.append(chunk, qsizetype(read));
    }
    if (zip_uint64_t(bytes.size()) != stat.size) return refusedEntry();
    return Entry{Refusal::None, bytes};
}

ReadResult readDocument(const QByteArray& xml, Format format, const QString& taxId) {
    if (!declaresGbk(xml)) return refused(Refusal::Malformed);
    const std::optional<QString> text = decodeStrictly(xml);
    if (!text) return refused(Refusal::Malformed);
    ReadResult result;
    bool shortRow = false;
    const Places places = placesOf(*text, [&](std::span<const Value> children) {
        if (shortRow) return;
        const Layout& layout = layoutOf(format, children);
        if (int(children.size()) < layout.children) {
            shortRow = true;
            return;
        }
        ResultRow row;
        if (readRow(children, layout, row))
            result.rows.push_back(std::move(row));
        else
            result.refusedRows << (row.fpdm + u' ' + row.fphm);
    });
    if (!places.wellFormed || !places.foundHead || !places.foundData) return refused(Refusal::Malformed);
    const Values& headValues = places.head;
    const auto headValue = [&](size_t position) {
        return position < headValues.size() ? headValues[position].text.trimmed() : QString();
    };
    // The type first: a document of the other type has its count elsewhere.
    const QString type = headValue(0);
    if (type.isEmpty()) return refused(Refusal::Malformed);
    if (type != typeCode(format)) return refused(Refusal::WrongType, type);
    if (headValues.size() < 3) return refused(Refusal::Malformed, type);
    if (headValue(2) != taxId) return refused(Refusal::WrongTaxId, type);
    const QString rowsText = headValue(format == Format::Rz00101 ? 6 : 5);

    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    if (!decimal.match(rowsText).hasMatch()) return refused(Refusal::Malformed, type);
    // A head that promises more or fewer rows than the document holds belongs to a document that
    // was cut short or put together wrongly; none of it is trusted.
    if (places.rows != rowsText.toULongLong() || shortRow) return refused(Refusal::Malformed, type);
    result.typeRead = type;
    return result;
}

ReadResult readPackage(const QByteArray& zipBytes, const QString& entryName, Format format, const QString& taxId) {
    const Entry entry = readEntry(zipBytes, entryName);
    if (entry.refusal != Refusal::None) return refused(entry.refusal);
    return readDocument(entry.bytes, format, taxId);
}

}  // namespace importreader
