#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A self-signed X.509 certificate issued to commonName, in DER: valid from notBefore (now when
// invalid) for the given number of days.
QByteArray makeCertificateDer(const QString& commonName, const QDateTime& notBefore = {}, int days = 365);
