// Feeds arbitrary bytes as a ".vmg" file through the message reader and every property.
#include <QCoreApplication>
#include <QFile>

#include "media/clsSMS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps fuzzers running side by side from overwriting each other's file; within
    // one process, each input reuses the same path.
    static const QString path
        = QStringLiteral("/tmp/kalvo-fuzz-vmg-%1.vmg").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    // Closing flushes the buffered bytes to the file, so that Load can see the whole input.
    file.close();
    kalvo::clsSMS& sms = kalvo::objSMS();
    sms.Load(path);
    (void)sms.DateMessage().toString(), (void)sms.DateNokia().toString();
    (void)(sms.NameSender() + sms.NameReceiver() + sms.NumberSender() + sms.NumberReceiver());
    return 0;
}
