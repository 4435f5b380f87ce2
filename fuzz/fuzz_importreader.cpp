// Throws arbitrary bytes at the result-package reader, as both document types. The reader must
// refuse or read, never crash, hang or grow without bound.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "importreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_importreader";
    static char* argv[] = {name, nullptr};
    // The GBK decoder is looked up through the application's codec plugins.
    static QCoreApplication app(argc, argv);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {importreader::Format::Rz00101, importreader::Format::Rz00102}) {
        const importreader::ReadResult read =
            importreader::readPackage(bytes, QStringLiteral("seed.xml"), format, QStringLiteral("110101123456789"));
        if (read.ok() && read.rows.size() > size) __builtin_trap();  // every row comes from the input
    }
    return 0;
}
