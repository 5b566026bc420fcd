#pragma once

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace kalvo::test {

// What Debian's python3 prints, run with `arguments`, read as one JSON object: the tests read
// songs with mutagen through it, which the Python first on the PATH may lack. Nothing where the
// script failed, after what it said of the failure.
inline std::optional<QJsonObject> pythonJson(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return std::nullopt;
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace kalvo::test
