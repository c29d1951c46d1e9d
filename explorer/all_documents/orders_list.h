#pragma once

#include <QString>
#include <QStringList>

namespace explorer {

// The host's orders for one start (its ".ORDERS" hand-over file): the path of the order file-name
// list, then the order IDs, one a line.
class TOrdersList {
public:
    // Takes the hand-over file of the document root (it is deleted once read).
    void Load(const QString &documentRoot);
    const QStringList &Lines() const { return lines_; }
    // Whether there are orders to show (a list path and at least one ID).
    bool Offered() const { return lines_.size() > 1; }
    QString ListPath() const { return lines_.value(0); }
    QStringList OrderIds() const { return lines_.mid(1); }

private:
    QStringList lines_;
};

}  // namespace explorer
