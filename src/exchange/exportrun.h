#pragma once

#include <QString>
#include <functional>

#include "settings.h"
#include "sqlcondition.h"

class Connection;
class DataSet;
class TDataModule1;

// The export for certification without its window: writing, packing and handing on the document of
// the selected invoices, marking the exported ones, and the operator's messages and log row.
namespace exportrun {

// What the last export left, for the whole program run: the export window deletes the package an
// encrypted export left in the program folder, logs the file produced and shows the reason of a
// failure.
struct State {
    QString ExportBaseName;     // base name of the last document written; empty until the first
    QString ExportFilePath;     // the file the last successful export produced
    QString ExportErrorPrefix;  // reason put before "数据导出失败"; empty when there is none to give
    QString leftPackage;        // the package an encrypted export left in the program folder
    QString failure;            // why the last export failed, for the run's log; not shown
};
// The program's one State.
State& state();

// Moments of an export at which a run killed there leaves files of it behind, for the tests that
// stop an export there and see what the next start or the next export makes of them.
enum class Moment {
    PackageBeingWritten,  // the package lies beside its place under libzip's scratch name
    PackageComplete,      // the package is complete beside its place under its own scratch name
    PackageWritten,       // the package has its name; nothing is encrypted yet, no mark counts yet
};

// The login context's values an export needs.
struct Context {
    Connection* data = nullptr;  // the enterprise data file
    QString programFolder;
    QString taxId;
    QString enterpriseName;
    QString keyPath;
    QString outType;  // "0" plain package, anything else encrypted
    // Told of each moment as the export passes it; set by tests only.
    std::function<void(Moment)> reached = {};
    static Context of(const TDataModule1& dm);
};

// Results of the writers and the export buttons: NotWritten when the operator chose no folder or
// the export was refused with its message.
enum Result { Failed = -1, NotWritten = 0, Written = 1 };

// The pending invoices' document ("RZ00100") of the invoices `where` selects: folder chosen by the
// operator, document packed, for encrypted output handed to the encryptor and waited for; then, in
// one transaction, the written invoices are marked exported (ybs 1, a refused one's rzcs raised).
// Nothing is marked and no package is left when any step fails.
Result MakeXml(const SqlCondition& where, const Context& context, State& state);
// The certified-consistent invoices' document ("RZ00102"): always a plain package; no invoice changes.
Result MakeXml2(const SqlCondition& where, const Context& context, State& state);

// The export button of the pending invoices, once the format dialog has set the output type:
// key checks for encrypted output, the earlier package removed, the empty selection refused, the
// document written, the log row and the operator's message. The selection is read afresh
// afterwards. A key file that is no certificate ends it with the reader's error.
Result exportPending(DataSet& selection, const Context& context, State& state,
                     const settings::KeyOwnerReader& readOwner);
// The export button of the certified-consistent invoices.
Result exportCertified(DataSet& selection, const Context& context, State& state);

// Deletes the package an earlier encrypted export left in the program folder (before the next
// pending export, and when the export window returns).
void removeLeftPackage(State& state);

}  // namespace exportrun
