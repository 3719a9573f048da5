// The credential store on Windows: the Credential Manager (generic credentials of the user, kept on this machine).
#include "store/CredentialStore.h"

#include "common/AppError.h"

#include <windows.h>
#include <wincred.h>

namespace CredentialStore {

namespace {

// Saving, loading and removing must all build the name here, or they would not meet the same
// entry.
std::wstring targetOf(const QString &key)
{
    return (QStringLiteral("Vantorel/") + key).toStdWString();
}

QString lastErrorText()
{
    wchar_t *text = nullptr;
    // Read first, before another system call can replace the thread's error code.
    const DWORD error = GetLastError();
    // The system allocates the text and stores its address through the cast pointer; if it finds
    // none, text stays null and the error number is shown instead.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString said = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("错误 %1").arg(error);
    LocalFree(text);
    return said;
}

} // namespace

void save(const QString &key, const QByteArray &secret)
{
    std::wstring target = targetOf(key);
    // CREDENTIALW takes writable pointers, so it is given local copies that live until the call
    // returns.
    QByteArray blob = secret;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0))
        throw AppError(QStringLiteral("系统的密码库存不了：%1").arg(lastErrorText()));
}

std::optional<QByteArray> load(const QString &key)
{
    const std::wstring target = targetOf(key);
    PCREDENTIALW credential = nullptr;
    // Any failure to read counts as no secret, not only a missing entry.
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // Copied out by its length, before CredFree releases the blob.
    const QByteArray secret(reinterpret_cast<const char *>(credential->CredentialBlob), qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return secret;
}

void remove(const QString &key)
{
    const std::wstring target = targetOf(key);
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace CredentialStore
