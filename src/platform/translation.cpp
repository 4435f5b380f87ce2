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
    // Qt reads the system locale from the environment once, at its first use: read it here under a
    // Chinese LC_ALL, then put the environment back, so that the C library (which the X11 window
    // titles go through) and the helper programs keep the machine's own locale, which may well lack
    // a Chinese one.
    const QByteArray machine = qgetenv("LC_ALL");
    qputenv("LC_ALL", "zh_CN.UTF-8");
    (void)QLocale::system();
    if (machine.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", machine);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}
