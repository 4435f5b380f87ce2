#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "importapply.h"
#include "importreader.h"
#include "importstaging.h"

class Connection;

// One import of a result package chosen by the operator: read, match and stage, log, apply, with
// every message the operator sees on the way.
namespace importrun {

struct Result {
    bool completed = false;  // the pass ran and its summary was shown
    importstaging::Outcome staging;
    std::optional<importapply::Counts> counts;
};

using LogWriter = std::function<void(const QString& context)>;
// Shows the operator what a long step is doing ("正在解压文件, 请稍等..........."); an empty text takes
// the hint away.
using ProgressHint = std::function<void(const QString& text)>;

inline const QString readingHint = QStringLiteral("正在解压文件, 请稍等...........");
inline const QString applyingHint = QStringLiteral("正在导入数据, 请稍等...........");

// packagePath: the file chosen; taxId: the enterprise's. Nothing of a refused or damaged package
// is staged, and nothing is written outside the database.
// The hint, when given, is taken away whenever the import ends, whichever way.
Result importPackage(Connection& data, const QString& packagePath, importreader::Format format, const QString& taxId,
                     const LogWriter& log, const ProgressHint& hint = {});

}  // namespace importrun
