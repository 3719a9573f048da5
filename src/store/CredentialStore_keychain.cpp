// The credential store on Debian: the Secret Service or KWallet, through qtkeychain.
#include "store/CredentialStore.h"

#include "common/AppError.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace CredentialStore {

namespace {

const QString service = QStringLiteral("Vantorel");

// Runs a job to its end in a loop of its own: qtkeychain answers through the event loop.
void run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

void save(const QString &key, const QByteArray &secret)
{
    QKeychain::WritePasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setBinaryData(secret);
    run(job);
    if (job.error() != QKeychain::NoError)
        throw AppError(QStringLiteral("系统的密码库存不了：%1").arg(job.errorString()));
}

std::optional<QByteArray> load(const QString &key)
{
    QKeychain::ReadPasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    run(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.binaryData();
}

void remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    run(job);
}

} // namespace CredentialStore
