// Throws arbitrary bytes at the document reader alone, as both document types: no ZIP checksum
// stands in the way, so every run reaches the encodings, the XML and the rows. The reader must
// refuse or read, never crash, hang, expand an entity or grow without bound.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "importreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_importdocument";
    static char* argv[] = {name, nullptr};
    // The GBK and GB18030 decoders are looked up through the application's codec plugins.
    static QCoreApplication app(argc, argv);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {importreader::Format::Rz00101, importreader::Format::Rz00102}) {
        const importreader::ReadResult read =
            importreader::readDocument(bytes, format, QStringLiteral("110101123456789"));
        // Every row and every refused row comes from a row element of the input.
        if (read.rows.size() + size_t(read.refusedRows.size()) > size / 8 + 1) __builtin_trap();
    }
    return 0;
}
