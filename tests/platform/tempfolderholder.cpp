// A run of the program as far as its temporary folder goes, for the tests that kill one: makes its
// RunTempFolder, writes a page into it, prints the folder's path and holds it until its standard
// input ends (then it ends as the program does, removing the folder) or it is killed.
#include <QFile>
#include <cstdio>

#include "tempfolder.h"

int main() {
    RunTempFolder temp;
    if (!temp.isValid()) return 1;
    QFile page(temp.path() + QStringLiteral("qv0001.bmp"));
    if (!page.open(QIODevice::WriteOnly) || page.write("page") != 4) return 1;
    page.close();
    std::printf("%s\n", QFile::encodeName(temp.path()).constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
