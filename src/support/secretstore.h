#pragma once
#include <QString>

namespace nvx {

// The desktop's secret store (the Secret Service of GNOME and others, or
// KWallet), reached through QtKeychain. Secrets are kept under the program's
// name and a key. Each call waits for the store's answer; meanwhile the
// program repaints but takes no input.
class TSecretStore {
public:
    enum class Status {
        Ok, // done (read: value set)
        NotFound, // the store holds nothing under the key
        Unreachable, // no store on this desktop, or it does not answer
        Refused, // the store or the user refused access
    };

    static Status Read(const QString& key, QString& value);
    static Status Write(const QString& key, const QString& value);
    static Status Remove(const QString& key);
};

} // namespace nvx
