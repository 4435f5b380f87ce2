#include "packageencryptor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "inifile.h"
#include "pathutil.h"

namespace packageencryptor {

namespace {
const QString section = QStringLiteral("out");

QString setIniPath(const QString& programFolder) {
    return pathutil::withSlash(programFolder) + QStringLiteral("set.ini");
}
}  // namespace

QString programName() {
    return QStringLiteral("entest");
}

QString handOffRefusal(const QString& programFolder, const HandOff& handOff) {
    // The tax id comes first: it is part of both file names too.
    const std::pair<const QString*, const char*> lineBreaks[] = {
        {&handOff.taxId, "纳税登记号中含有换行符，"},
        {&handOff.datFile, "所选目录的名称中含有换行符，"},
        {&handOff.keyFile, "Key文件的路径中含有换行符，"},
        {&handOff.zipFile, "程序目录的路径中含有换行符，"},
    };
    for (const auto& [value, refusal] : lineBreaks) {
        if (value->contains(QLatin1Char('\n')) || value->contains(QLatin1Char('\r'))) return QString::fromUtf8(refusal);
    }

    // A GBK set.ini (as the Windows program leaves it) keeps a character outside GBK as '?': the
    // encryptor would read another path, and write its file into a folder named like the chosen one.
    const IniFile ini(setIniPath(programFolder));
    const auto folderOf = [](const QString& file) { return QDir::toNativeSeparators(QFileInfo(file).path()); };
    const std::pair<const QString*, QString> values[] = {
        {&handOff.taxId, QStringLiteral("纳税登记号“%1”").arg(handOff.taxId)},
        {&handOff.datFile, QStringLiteral("所选目录“%1”的路径").arg(folderOf(handOff.datFile))},
        {&handOff.keyFile, QStringLiteral("Key文件“%1”的路径").arg(QDir::toNativeSeparators(handOff.keyFile))},
        {&handOff.zipFile, QStringLiteral("程序目录“%1”的路径").arg(folderOf(handOff.zipFile))},
    };
    for (const auto& [value, what] : values) {
        if (!ini.canHold(*value)) return what + QStringLiteral("中含有set.ini无法保存的字符，");
    }
    return {};
}

bool writeHandOff(const QString& programFolder, const HandOff& handOff) {
    if (!handOffRefusal(programFolder, handOff).isEmpty()) return false;
    IniFile ini(setIniPath(programFolder));
    return ini.writeString(section, QStringLiteral("zipfile"), handOff.zipFile) &&
           ini.writeString(section, QStringLiteral("datfile"), handOff.datFile) &&
           ini.writeString(section, QStringLiteral("keyfile"), handOff.keyFile) &&
           ini.writeString(section, QStringLiteral("nsr"), handOff.taxId);
}

Outcome run(const QString& programFolder, const QString& datFile, int timeoutMs) {
    const QString program = pathutil::withSlash(programFolder) + programName();
    if (!QFileInfo(program).isExecutable()) return {false, QStringLiteral("加密程序不存在: ") + program};

    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    process.setWorkingDirectory(programFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The encryptor ends with the program. Left running after a killed export it would still put a
    // .dat beside the operator's files for invoices that were never marked exported. The signal is
    // bound to the thread that starts it, the one that waits here.
    const pid_t waiter = ::getpid();
    process.setChildProcessModifier([waiter] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Killed before the line above took effect: the signal will never come.
        if (::getppid() != waiter) ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted()) return {false, process.errorString()};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {false, QStringLiteral("加密程序超时")};
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Outcome failed{false, QStringLiteral("加密程序失败(%1): %2").arg(process.exitCode()).arg(output)};
        // Its last words are "<folder>: <cause>".
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == FolderNotSynced)
            failed.folderNotSynced = output.section(QStringLiteral(": "), -1);
        return failed;
    }
    const QFileInfo produced(datFile);
    if (!produced.isFile() || produced.size() == 0) return {false, QStringLiteral("加密程序没有生成文件: ") + datFile};
    return {true, {}};
}

}  // namespace packageencryptor
