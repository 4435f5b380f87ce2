// Writes the pending invoices' export of a signed-in enterprise (exportrun::MakeXml) and kills itself
// at one moment of it, for the tests of what a killed export leaves behind:
//   exportkiller <program folder> <tax id> <chosen folder> <output type> <moment>
// moment is the number of an exportrun::Moment. Exits with 3 when the export ended without reaching it.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "connection.h"
#include "exportrun.h"
#include "messageservice.h"

namespace {

// The operator chooses the folder; nothing else is asked before the moment comes.
class ChosenFolder : public MessageService {
public:
    explicit ChosenFolder(const QString& folder) : m_folder(folder) {}
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons, MsgAnswer) override { return MsgAnswer::Ok; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return m_folder; }

private:
    QString m_folder;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) return 2;
    const QString programFolder = args.at(1);
    const QString taxId = args.at(2);
    ChosenFolder messages(args.at(3));
    MessageService::install(&messages);
    Connection data(QStringLiteral("export"));
    if (!data.open(QDir(programFolder).filePath(QStringLiteral("data/") + taxId + QStringLiteral(".dat")))) return 2;

    exportrun::Context context{&data, programFolder, taxId, QStringLiteral("测试企业"), QString(), args.at(4)};
    const auto stopAt = exportrun::Moment(args.at(5).toInt());
    context.reached = [stopAt](exportrun::Moment moment) {
        if (moment == stopAt) ::raise(SIGKILL);
    };
    exportrun::State state;
    exportrun::MakeXml(SqlCondition{QStringLiteral("jg IN ('02', '06')"), {}}, context, state);
    return 3;
}
