#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>

namespace kalvo {

class PagedFile;

// Reads a stored mobile-phone message (a ".vmg" text file): the sender's and receiver's
// name and number and the message's dates. Holds only the six values of the last load.
class clsSMS final {
public:
    clsSMS() = default;

    // The empty date: 30 December 1899, midnight.
    static QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

    QDateTime DateMessage() const { return m_dateMessage; }
    QDateTime DateNokia() const { return m_dateNokia; }
    QString NameReceiver() const { return m_nameReceiver; }
    QString NameSender() const { return m_nameSender; }
    QString NumberReceiver() const { return m_numberReceiver; }
    QString NumberSender() const { return m_numberSender; }

    // Clears the values first, then reads the file when it is a regular file whose name
    // ends in ".vmg" (any letter case) and can be opened; false otherwise.
    bool Load(const QString& path);

private:
    void parseVmgText(PagedFile& file);
    void parseVmgLine(QStringView line, std::int64_t& depth);

    QDateTime m_dateMessage = ZeroDate();
    QDateTime m_dateNokia = ZeroDate();
    QString m_nameReceiver;
    QString m_nameSender;
    QString m_numberReceiver;
    QString m_numberSender;
};

// The one shared instance, created on first use and kept for the run.
clsSMS& objSMS();

} // namespace kalvo
