// Runs the encryptor of a program folder and waits for it as the export does, for the tests that
// kill a program while its encryptor works: encryptorwaiter <program folder> <dat file>.
#include <QCoreApplication>
#include <QStringList>

#include "packageencryptor.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    return packageencryptor::run(args.at(1), args.at(2)).ok ? 0 : 1;
}
