#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The sandbox back end's state file (tarvello-sandbox --state FILE), as a run reads it when it
// names how the back end holds its operations: the status of each sale and refund by id, and
// nothing else of the file (its records also keep card data and the users' secrets).
namespace BackEndState {

// The statuses of the file's records by operation id: "approved", "pending", "reversed", ...
struct Statuses {
    QHash<QString, QString> sales;
    QHash<QString, QString> refunds; // voids included
};

// The file a run reads (--back-end-state FILE); empty: none.
void setFile(const QString& path);
QString file();

// What the file holds now; none when no file is set, or it is missing, no regular file, too
// large, or no whole JSON of the sandbox's records. Waits for nothing: the sandbox holds its lock
// on the file as long as it serves, and writes the file anew, whole, by renaming.
std::optional<Statuses> read();

} // namespace BackEndState
