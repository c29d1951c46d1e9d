#include "explorer/invoice/invoice_documents.h"

#include "explorer/files/attachment_files.h"

#include <QByteArray>
#include <QFileInfo>

#include <array>
#include <system_error>

namespace explorer {

namespace {

// The types the standard's code list allows for a supporting document, each with the extensions
// that open it as that type; the first is the one given to a name without them.
struct AllowedType {
    const char *mime;
    std::array<const char *, 2> extensions;
};
constexpr AllowedType kAllowedTypes[] = {
    {"application/pdf", {"pdf", nullptr}},
    {"image/png", {"png", nullptr}},
    {"image/jpeg", {"jpg", "jpeg"}},
    {"text/csv", {"csv", nullptr}},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx", nullptr}},
    {"application/vnd.oasis.opendocument.spreadsheet", {"ods", nullptr}},
};

constexpr QLatin1StringView kLinkPrefix("anlage:");

const AllowedType *allowedType(const QString &mime) {
    const QString lower = mime.trimmed().toLower();
    for (const AllowedType &type : kAllowedTypes)
        if (lower == QLatin1String(type.mime))
            return &type;
    return nullptr;
}

// The sender's name cleaned as attachments' are, ending as the type does: a name that says
// otherwise gets the type's extension added, so the file opens as what it was let through as.
QString nameFor(const TInvoiceDocument &document, const AllowedType &type) {
    QString name = AttachmentSaveName(document.name.isEmpty() ? QStringLiteral("Anlage") : document.name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const char *extension : type.extensions)
        if (extension && suffix == QLatin1String(extension))
            return name;
    return AttachmentSaveName(name + u'.' + QLatin1String(type.extensions[0]));
}

QString refused(const QString &why) { return QStringLiteral("Anlage nicht geöffnet: ") + why; }

}  // namespace

QString InvoiceDocumentLink(int index) { return kLinkPrefix + QString::number(index); }

std::string InvoiceDocumentLinkPrefix() { return std::string(kLinkPrefix.data(), std::size_t(kLinkPrefix.size())); }

int InvoiceDocumentIndex(const QString &link) {
    if (!link.startsWith(kLinkPrefix))
        return -1;
    bool ok = false;
    const int index = link.mid(kLinkPrefix.size()).toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

TWrittenDocument WriteInvoiceDocument(const TInvoiceDocument &document, const std::filesystem::path &folder) {
    if (document.base64.empty())
        return {{}, refused(QStringLiteral("Die Rechnung enthält das Dokument nicht selbst."))};
    const AllowedType *type = allowedType(document.mimeCode);
    if (!type)
        return {{},
                refused(QStringLiteral("Die Dateiart „%1“ ist für Rechnungsanlagen nicht zugelassen.")
                            .arg(document.mimeCode.left(80)))};
    // Base64 as XML holds it: line breaks and blanks between the characters, nothing else.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(document.base64.size()));
    for (const char c : document.base64)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            text += c;
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {{}, refused(QStringLiteral("Der Inhalt ist kein gültiges Base64."))};
    const QString name = nameFor(document, *type);
    std::string error;
    const std::string path =
        OpenableFile(std::string_view(bytes.decoded.constData(), static_cast<std::size_t>(bytes.decoded.size())), name,
                     folder, &error);
    if (path.empty())
        return {{}, refused(QString::fromStdString(error))};
    // Its type by name is a document's; its first bytes may still say program or script.
    if (ClassifyAttachment(name, path) != TAttachmentRisk::None) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
        return {{}, refused(QStringLiteral("„%1“ ist ein Programm oder Skript.").arg(name))};
    }
    return {path, {}};
}

}  // namespace explorer
