#include "translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// Qt 6 asks for the file dialog's type names ("Folder", "Drive", ...) under the file icon provider,
// while its Chinese catalogue still holds them under the file dialog, where Qt 5 asked for them.
// Read them from there, so the type column does not stay English.
class FileTypeNames : public QTranslator {
public:
    FileTypeNames(QTranslator* catalogue, QObject* parent) : QTranslator(parent), m_catalogue(catalogue) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
        if (!m_catalogue || qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        const QString text = m_catalogue->translate(context, sourceText, disambiguation, n);
        if (!text.isEmpty()) return text;
        return m_catalogue->translate("QFileDialog", sourceText, nullptr, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QPointer<QTranslator> m_catalogue;
};

}  // namespace

bool installChineseTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(new FileTypeNames(translator, &app));
    return QCoreApplication::installTranslator(translator);
}

void useChineseLocale() {
    // LC_ALL would outrank the two categories below; what it asked for stays the rest's default.
    if (qEnvironmentVariableIsSet("LC_ALL")) {
        qputenv("LANG", qgetenv("LC_ALL"));
        qunsetenv("LC_ALL");
    }
    // Dates in the Chinese form; the system locale's language (and its units, "字节") Chinese too.
    qputenv("LC_TIME", "zh_CN.UTF-8");
    qputenv("LC_MESSAGES", "zh_CN.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}
