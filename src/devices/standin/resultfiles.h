#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "sheetcode.h"

// The result files the Zuvudur and ScanCtrl stand-ins leave beside a page: what the page's code
// says, in the two text layouts their readers take (GBK, one field a line).
namespace standin {

// The record the page's two-dimensional code stands for; none when it cannot be read.
std::optional<devices::SheetRecord> recognizePage(const QImage& page);
// Layout A (Zuvudur): the result file and the doubt file. Without a record the result file says
// "-1" on its first line and no doubt file is written.
bool writeLayoutA(const std::optional<devices::SheetRecord>& record, const QString& textPath, const QString& doubtPath);
// Layout B (ScanCtrl): fields and their marks in one file.
bool writeLayoutB(const std::optional<devices::SheetRecord>& record, const QString& textPath);
// A path handed over by the program (zero-terminated GBK).
QString fromGbkPath(const char* path);

}  // namespace standin
