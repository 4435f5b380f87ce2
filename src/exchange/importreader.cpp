#include "importreader.h"

#include <zip.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <memory>
#include <span>

#include "gbk.h"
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

// The document is at the package's root; an entry of that name inside a folder is another file.
bool inAFolder(const QString& name) {
    return name.contains(u'/') || name.contains(u'\\');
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

// GBK's two-byte sequences, and four bytes: lead 0x81-0xFE, a digit, 0x81-0xFE, a digit.
bool isWellFormedGb18030(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };
    const auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (at(i) < 0x80) continue;
        if (!lead(at(i)) || i + 1 >= bytes.size()) return false;
        if (digit(at(i + 1))) {
            if (i + 3 >= bytes.size() || !lead(at(i + 2)) || !digit(at(i + 3))) return false;
            i += 3;
            continue;
        }
        const unsigned char trail = at(++i);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    return true;
}

std::optional<QString> decodeStrictly(QStringDecoder decoder, QByteArrayView bytes) {
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) return std::nullopt;
    return text;
}

// The encoding the declaration names, upper-cased; none without a declaration or without an
// encoding in it. declaration: the text up to "?>".
std::optional<QString> declaredEncoding(QStringView declaration) {
    static const QRegularExpression encoding(QStringLiteral("^<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(declaration);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toUpper();
}

// The document's text, decoded by the encoding it declares: GBK, GB2312 (read as GBK, which holds
// it), GB18030, UTF-8 (also when nothing is declared, as XML has it), or UTF-16 after its
// byte-order mark. Anything else, or bytes that are not what the declaration says, would be read
// wrongly character by character, so they are refused rather than guessed.
std::optional<QString> decodeDocument(const QByteArray& xml) {
    // A declaration is a line; one that does not end near the start is none.
    constexpr qsizetype declarationLimit = 1024;
    const auto declarationOf = [](QStringView text) {
        if (!text.startsWith(u"<?xml")) return QStringView();
        const qsizetype end = text.left(declarationLimit).indexOf(u"?>");
        return end < 0 ? QStringView() : text.left(end);
    };
    const bool bigEndian = xml.startsWith("\xFE\xFF");
    if (bigEndian || xml.startsWith("\xFF\xFE")) {
        const std::optional<QString> text =
            decodeStrictly(QStringDecoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE),
                           QByteArrayView(xml).sliced(2));
        if (!text) return std::nullopt;
        const std::optional<QString> name = declaredEncoding(declarationOf(*text));
        if (name && *name != QLatin1String("UTF-16")) return std::nullopt;
        return text;
    }
    const bool utf8Mark = xml.startsWith("\xEF\xBB\xBF");
    const QByteArrayView bytes = QByteArrayView(xml).sliced(utf8Mark ? 3 : 0);
    // The declaration is in ASCII whatever follows it.
    const qsizetype end =
        bytes.startsWith("<?xml") ? bytes.first(qMin(bytes.size(), declarationLimit)).indexOf("?>") : -1;
    const std::optional<QString> name =
        end < 0 ? std::nullopt : declaredEncoding(QString::fromLatin1(bytes.first(end)));
    if (!name || *name == QLatin1String("UTF-8")) return decodeStrictly(QStringDecoder(QStringConverter::Utf8), bytes);
    // A byte-order mark says UTF-8; from here on the bytes are the whole document.
    if (utf8Mark) return std::nullopt;
    if (*name == QLatin1String("GBK") || *name == QLatin1String("GB2312")) {
        if (!isWellFormedGbk(xml)) return std::nullopt;
        return decodeStrictly(QStringDecoder("GBK", QStringConverter::Flag::Stateless), xml);
    }
    if (*name == QLatin1String("GB18030")) {
        if (!isWellFormedGb18030(xml)) return std::nullopt;
        return decodeStrictly(QStringDecoder("GB18030", QStringConverter::Flag::Stateless), xml);
    }
    return std::nullopt;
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
        // Whitespace between elements takes no position; inside an element it is the element's text.
        if (token == QXmlStreamReader::Characters && reader.isWhitespace() && waiting.empty()) continue;
        // The authority's documents may name their document type, which is never loaded. Entities
        // declared inside it could expand without end or name files, so such a document is refused
        // before any of its content is read; a reference to an entity no one declared is refused too.
        if (token == QXmlStreamReader::DTD &&
            (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY"))))
            return {};
        if (token == QXmlStreamReader::EntityReference) return {};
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

// The first eight characters of the value are the date; whatever follows them is not read.
std::optional<QDate> documentDate(const QString& text) {
    if (text.size() < 8) return std::nullopt;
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
    // Only the document is read. Whatever else the package carries (the document type's DTD, a
    // readme) is never inflated, and an entry of the document's name inside a folder is not it.
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    std::optional<zip_uint64_t> document;
    for (zip_int64_t i = 0; i < entries && !document; ++i) {
        const char* guessed = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!guessed || !raw) continue;
        // A package made on a Chinese system may carry GBK names without saying so.
        for (const QString& name : {QString::fromUtf8(guessed), gbk::decode(QByteArray(raw))})
            if (!inAFolder(name) && name.compare(entryName, Qt::CaseInsensitive) == 0) document = zip_uint64_t(i);
    }
    if (!document) return refusedEntry();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), *document, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return refusedEntry();
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) return refusedEntry();
    if (stat.size > zip_uint64_t(maxDocumentBytes)) return refusedEntry();

    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), *document, 0));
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
    const std::optional<QString> text = decodeDocument(xml);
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
