/*
 * Writes the flat outline as compact JSON, each entry a five-item array of title, depth, open as 0
 * or 1, page and top, and reads it back, failing the whole reply on any entry that breaks that
 * shape or the caps.
 */
#include "foundation/document_outline.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>

namespace foundation {

std::string WriteDocumentOutline(const DocumentOutline &outline)
{
    QJsonArray entries;
    for (const OutlineEntry &e : outline.entries)
        entries.append(QJsonArray{QString::fromStdString(e.title), e.depth, e.open ? 1 : 0, e.page, e.top});
    const QJsonObject root{{"entries", entries}, {"cut", QString::fromStdString(outline.cut)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<DocumentOutline> ReadDocumentOutline(const std::string &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (!doc.isObject() || !doc.object().value("entries").isArray()) return std::nullopt;
    const QJsonArray entries = doc.object().value("entries").toArray();
    if (entries.size() > MaxOutlineEntries) return std::nullopt;
    DocumentOutline outline;
    outline.cut = doc.object().value("cut").toString().toStdString();
    // Starting at -1 forces the first entry to depth 0, and each later entry may go at most one
    // level deeper: depths 0, 1, 1, 2, 0 pass, 0, 2 fails.
    int lastDepth = -1;
    for (const QJsonValue &value : entries) {
        const QJsonArray e = value.toArray();
        if (e.size() != 5 || !e[0].isString() || !e[1].isDouble() || !e[2].isDouble() || !e[3].isDouble() ||
            !e[4].isDouble())
            return std::nullopt;
        OutlineEntry entry;
        const QString title = e[0].toString();
        entry.title = title.toStdString();
        entry.depth = e[1].toInt(-1);
        entry.open = e[2].toInt() == 1;
        entry.page = e[3].toInt(-1);
        entry.top = e[4].toDouble();
        // The title is measured in UTF-16 units and a code point takes at most two, giving the
        // bound 2 * (500 + 1) = 1002; a page of -1 marks a target not yet read.
        if (title.size() > 2 * (MaxOutlineTitle + 1) || entry.depth < 0 || entry.depth > lastDepth + 1 ||
            entry.depth >= MaxOutlineDepth || entry.page < -1 || !std::isfinite(entry.top))
            return std::nullopt;
        lastDepth = entry.depth;
        outline.entries.push_back(std::move(entry));
    }
    return outline;
}

}  // namespace foundation
