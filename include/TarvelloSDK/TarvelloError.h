#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

// An error handed to the host: its domain ("TarvelloSDK" for the SDK's own), a numeric code,
// a human-readable description, when another error caused it, that error and, when it names an
// operation to look up (1205), that operation's id.
struct TarvelloError {
    QString domain;
    qint64 code = 0;
    QString description;
    std::shared_ptr<const TarvelloError> underlying;
    std::optional<qint64> operationId = std::nullopt;

    static inline const QString sdkDomain = QStringLiteral("TarvelloSDK");

    static TarvelloError sdk(qint64 code, const QString& description) {
        return TarvelloError{sdkDomain, code, description, nullptr};
    }
    // The error of a flow whose session expired or was closed under it.
    static TarvelloError invalidUserToken();
    // The error of a card operation whose outcome the back end could not be asked for: it may
    // have been charged or given back. It names the operation to look up before trying again, in
    // its text and as operationId.
    static TarvelloError operationStateUnknown(qint64 operationId);

    // The host's result dictionary of a failure: the error under "error".
    QVariantMap toResult() const {
        return QVariantMap{{QStringLiteral("error"), QVariant::fromValue(*this)}};
    }

    bool operator==(const TarvelloError& o) const {
        return domain == o.domain && code == o.code && description == o.description &&
               operationId == o.operationId;
    }
};

Q_DECLARE_METATYPE(TarvelloError)

// The codes of the errors of domain "TarvelloSDK". A refusal of the back end is passed on with
// the back end's own code.
namespace TarvelloErrorCode {
inline constexpr qint64 UserCanceled = 1000;        // "User canceled"
inline constexpr qint64 UpdateRequired = 1001;      // the back end's update message
inline constexpr qint64 NotLoggedIn = 1002;         // "User is not logged in"
inline constexpr qint64 InvalidUserToken = 1003;    // "Invalid User Token", "Session expired"
inline constexpr qint64 Denied = 1004;              // the refusal text
inline constexpr qint64 OperationInProgress = 1005; // "Another operation is in progress"
inline constexpr qint64 NoWindow = 1006;            // "No window to show the screens on"
inline constexpr qint64 InvalidAmount = 1100;       // "Invalid amount"
inline constexpr qint64 InvalidCurrencyCode = 1101; // "Invalid currency code"
inline constexpr qint64 InvalidBins = 1102;         // "Invalid bins"
inline constexpr qint64 InvalidRefundAmount = 1201; // "Invalid refund amount"
inline constexpr qint64 InvalidOperationId = 1202;  // "Invalid operation id"
inline constexpr qint64 AlreadyRefunded = 1203;     // "Transaction is already refunded"
inline constexpr qint64 OperationPending = 1204;    // "Transaction is pending"
// "Transaction state unknown: look up operation N before trying again"
inline constexpr qint64 OperationStateUnknown = 1205;
} // namespace TarvelloErrorCode

inline TarvelloError TarvelloError::invalidUserToken() {
    return sdk(TarvelloErrorCode::InvalidUserToken, QStringLiteral("Invalid User Token"));
}

inline TarvelloError TarvelloError::operationStateUnknown(qint64 operationId) {
    TarvelloError error =
        sdk(TarvelloErrorCode::OperationStateUnknown,
            QStringLiteral("Transaction state unknown: look up operation %1 before trying again")
                .arg(operationId));
    error.operationId = operationId;
    return error;
}
