/*
 * Drag and drop for a data-bound tree. Starting a drag walks the selected rows and collects each
 * row's drag data, file name and RTF. The rows go into a clipboard dataset, which is offered as
 * the private fixed-size block together with file URLs, plain text, merged RTF and a drag image.
 * On a drop the private block chooses the path: own rows reach FilesDropped with their payload,
 * drops without our block also call ForeignDropAt and get no payload, and another named block is
 * skipped. RTF is handed on in every case. SetDataLink connects the link's and tree's callbacks,
 * and the destructor clears them.
 */
#include "ui/tree/tree_drag_drop.h"

#include "foundation/dataset/record_stream_format.h"
#include "foundation/folders.h"
#include "platform/qt/file_url.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "ui/tree/cell_html.h"
#include "ui/tree/drag_block.h"

#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QUrl>

#include <algorithm>

namespace ui {

namespace {

constexpr const char *kRtfMime = "text/rtf";
constexpr const char *kRichTextMime = "text/richtext";

// OwnRows: a block named kDragBlockName whose rows load; Other: a block with another name; None:
// no block, a wrong size, or rows that fail to load.
enum class BlockKind { None, OwnRows, Other };

// What the drop's private block is: rows of a bound tree of this program (their payload goes to
// Payload), another block, or none. A block whose rows do not load counts as none.
BlockKind blockOf(const QMimeData &mime, QByteArray &payload) {
    if (!mime.hasFormat(QString::fromLatin1(kDragBlockMimeType)))
        return BlockKind::None;
    platform::TMemoryStream stream;
    std::string name;
    if (!UnpackDragBlock(mime.data(QString::fromLatin1(kDragBlockMimeType)), &stream, name))
        return BlockKind::None;
    if (name != kDragBlockName)
        return BlockKind::Other;
    // A trial load into a throwaway storage checks that the payload is a readable record stream.
    try {
        TClipBoardStorage probe;
        foundation::TBinaryStreamFormat format;
        probe.DataSet.LoadFromStream(stream, format);
    } catch (const std::exception &) {
        return BlockKind::None;
    }
    const std::string bytes = stream.Bytes();
    payload = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return BlockKind::OwnRows;
}

}  // namespace

TCustomClipBoardStorage::TCustomClipBoardStorage() {
    // The dataset owns its binary stream format, which SaveToStream writes with.
    DataSet.SetOwnedStreamFormat(std::make_unique<foundation::TBinaryStreamFormat>());
}

void TCustomClipBoardStorage::SaveToStream(platform::TStream &stream) {
    // An inactive dataset writes nothing and leaves the stream as it was.
    if (!DataSet.Active())
        return;
    DataSet.SaveToStream(stream);
    stream.SetPosition(0);
}

TClipBoardStorage::TClipBoardStorage() {
    // The fixed columns of every stored row; the two string fields take 100 characters.
    DataSet.FieldDefs().Add("ID", foundation::ftInteger);
    DataSet.FieldDefs().Add("RecNo", foundation::ftInteger);
    DataSet.FieldDefs().Add("DataObject", foundation::ftMemo);
    DataSet.FieldDefs().Add("FileName", foundation::ftString, 100);
    DataSet.FieldDefs().Add("AnyInfos", foundation::ftString, 100);
    DataSet.Open();
}

void TClipBoardStorage::AddRecord(const TDragDropDataObject &data) {
    // Without a link, ID and RecNo stay unset; a source without an ID field, or with a null ID,
    // stores 0.
    foundation::TDataSet *source = Link ? Link->DataSet() : nullptr;
    DataSet.Append();
    if (source) {
        foundation::TField *id = source->FindField("ID");
        DataSet.FieldByName("ID").SetAsInteger(id && !id->IsNull() ? id->AsInteger() : 0);
        DataSet.FieldByName("RecNo").SetAsInteger(source->RecNo());
    }
    DataSet.FieldByName("DataObject").SetAsString(platform::toStdString(data.DataObject));
    DataSet.FieldByName("FileName").SetAsString(platform::toStdString(data.FileName));
    DataSet.FieldByName("AnyInfos").SetAsString(platform::toStdString(data.AnyInfos));
    DataSet.Post();
}

// Virtual files come from DroppedVirtualFiles unless VirtualFileSource is replaced.
TVTSCustomDragDrop::TVTSCustomDragDrop(QObject *owner) : QObject(owner), VirtualFileSource(DroppedVirtualFiles) {}

TVTSCustomDragDrop::~TVTSCustomDragDrop() {
    // The link's and tree's callbacks capture this, so they are cleared before the object goes
    // away.
    if (link_) {
        link_->DragCallback = nullptr;
        if (TVirtualStringTree *tree = link_->Tree()) {
            tree->OnDragOver = nullptr;
            tree->OnDrop = nullptr;
        }
    }
}

void TVTSCustomDragDrop::SetDataLink(TVTSDataLink *link) {
    link_ = link;
    if (!link_)
        return;
    link_->DragCallback = [this] { CreateDataObject(); };
    if (TVirtualStringTree *tree = link_->Tree()) {
        tree->OnDragOver = [this](QDropEvent *event) { return DoDragOver(*event->mimeData()); };
        tree->OnDrop = [this](QDropEvent *event) {
            // Shift marks the drop as a move only while DoDrop runs.
            dropMoves_ = event->modifiers().testFlag(Qt::ShiftModifier);
            DoDrop(*event->mimeData(), event->position().toPoint());
            dropMoves_ = false;
        };
        tree->setAcceptDrops(true);
    }
}

void TVTSCustomDragDrop::GetDragData(TDragDropDataObject &data) {
    if (link_)
        link_->GetDragData(data);
}

void TVTSCustomDragDrop::GetDragRtf(QByteArray &rtf) {
    if (link_)
        link_->GetDragRtf(rtf);
}

void TVTSCustomDragDrop::MergeRtf(const std::vector<QByteArray> &streams, QByteArray &rtf) {
    if (link_)
        link_->MergeRtf(streams, rtf);
}

std::unique_ptr<TCustomClipBoardStorage> TVTSCustomDragDrop::ClipBoardStorageClass() {
    return std::make_unique<TCustomClipBoardStorage>();
}

// False only for our own rows' block. Drops without a block, other names, and blocks that fail to
// unpack (the name stays empty) give true.
bool TVTSCustomDragDrop::DoDragOver(const QMimeData &mime) {
    if (!mime.hasFormat(QString::fromLatin1(kDragBlockMimeType)))
        return true;
    std::string name;
    UnpackDragBlock(mime.data(QString::fromLatin1(kDragBlockMimeType)), nullptr, name);
    return name != kDragBlockName;
}

void TVTSCustomDragDrop::DoDrop(const QMimeData &mime, const QPoint &point) {
    QStringList lines;
    QByteArray payload;
    switch (blockOf(mime, payload)) {
    case BlockKind::OwnRows:
        ReadDroppedText(lines, mime);
        fileStep(mime, &payload);
        break;
    case BlockKind::None:
        ReadDroppedText(lines, mime);
        ForeignDropAt(point);
        fileStep(mime, nullptr);
        break;
    // Another program block gets no text or file handling, only the RTF step below.
    case BlockKind::Other: break;
    }
    // Only the first RTF format present is passed on, with "text/rtf" tried first.
    for (const char *type : {kRtfMime, kRichTextMime})
        if (mime.hasFormat(QString::fromLatin1(type))) {
            RtfDropped(mime.data(QString::fromLatin1(type)));
            break;
        }
}

void TVTSCustomDragDrop::fileStep(const QMimeData &mime, const QByteArray *payload) {
    QStringList files;
    for (const QUrl &url : mime.urls())
        if (url.isLocalFile())
            files.append(platform::LocalFileOf(url));
    // FilesDropped is called even with no local files. Virtual files are tried only then, and a
    // successful save calls it a second time.
    FilesDropped(files, payload);
    if (!files.isEmpty() || !VirtualFileSource)
        return;
    QStringList saved;
    if (SaveVirtualFiles(VirtualFileSource(mime), saved))
        FilesDropped(saved, payload);
}

TDragData TVTSCustomDragDrop::BuildDragData() {
    TDragData result;
    result.Mime = std::make_unique<QMimeData>();
    foundation::TDataSet *ds = link_ ? link_->DataSet() : nullptr;
    TVirtualStringTree *tree = link_ ? link_->Tree() : nullptr;
    if (!ds || !tree)
        return result;
    // Row r is record RecNo r + 1, matching the model's row mapping.
    const std::vector<int> rows = tree->SelectedRows();
    std::unique_ptr<TCustomClipBoardStorage> storage = ClipBoardStorageClass();
    storage->Link = link_;
    QStringList files;
    std::vector<QByteArray> rtfs;
    std::vector<foundation::TBookmark> marks;
    {
        // The walk restores controls and position at the closing brace, after the drag image is
        // built from the collected bookmarks.
        const TDataSetWalk walk(*ds);
        for (int row : rows) {
            ds->SetRecNo(row + 1);
            TDragDropDataObject data;
            GetDragData(data);
            if (!data.FileName.isEmpty())
                files.append(data.FileName);
            QByteArray rtf;
            GetDragRtf(rtf);
            if (!rtf.isEmpty())
                rtfs.push_back(rtf);
            storage->AddRecord(data);
            marks.push_back(ds->GetBookmark());
        }
        // The text width is the number of characters that fit 200 pixels, and no picture container
        // is passed.
        result.Image = BuildDragImage(link_, link_->DragTemplate, *ds, link_->Images(), nullptr, marks,
                                      link_->SingleLineText, tree->CharsPerWidth(200));
    }
    platform::TMemoryStream payload;
    storage->SaveToStream(payload);
    // Only whole records go into the block: a receiver never reads a cut record.
    FitRecordStream(payload, kDragBlockPayloadSize);
    const QString text = SetDragText(files);
    result.Mime->setData(QString::fromLatin1(kDragBlockMimeType), PackDragBlock(kDragBlockName, payload));
    QList<QUrl> urls;
    for (const QString &file : files)
        if (foundation::SafeFileExists(platform::toStdString(file)))
            urls.append(platform::FileUrl(file));
    if (!urls.isEmpty())
        result.Mime->setUrls(urls);
    if (!text.isEmpty())
        result.Mime->setText(text);
    if (!rtfs.empty()) {
        QByteArray rtf;
        MergeRtf(rtfs, rtf);
        if (!rtf.isEmpty()) {
            result.Mime->setData(QString::fromLatin1(kRtfMime), rtf);
            result.Mime->setData(QString::fromLatin1(kRichTextMime), rtf);
        }
    }
    return result;
}

void TVTSCustomDragDrop::CreateDataObject() {
    // busy_ blocks a second drag while exec runs its own event loop. ScopeExit clears busy_ and
    // calls EndDrag however the call ends.
    if (busy_ || !link_ || !link_->Tree())
        return;
    busy_ = true;
    const platform::ScopeExit done([this] {
        busy_ = false;
        EndDrag();
    });
    TDragData data = BuildDragData();
    auto *drag = new QDrag(link_->Tree());
    if (!data.Image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(data.Image));
        // The hot spot at the bottom-right corner puts the image above and left of the cursor.
        drag->setHotSpot(QPoint(data.Image.width(), data.Image.height()));
    }
    // QDrag takes ownership of the mime data, so it is released from the unique_ptr.
    drag->setMimeData(data.Mime.release());
    drag->exec(Qt::CopyAction);
}

void TVTSCustomTextDragDrop::ReadDroppedText(QStringList &lines, const QMimeData &mime) {
    // One line per "\n"; without text the list is empty.
    lines = mime.hasText() ? mime.text().split(QLatin1Char('\n')) : QStringList();
}

// Trimming makes an empty file list give an empty string, so no text is offered.
QString TVTSCustomTextDragDrop::SetDragText(QStringList &files) { return files.join(QLatin1Char('\n')).trimmed(); }

namespace {

// A virtual file's contents read from memory.
std::function<std::unique_ptr<QIODevice>()> contentsOf(const QByteArray &body) {
    // The body is copied into the lambda, and each call opens a fresh buffer over it.
    return [body] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(body);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
}

}  // namespace

std::vector<TVirtualFile> LinksAsShortcuts(const QMimeData &mime) {
    std::vector<TVirtualFile> links;
    for (const QUrl &url : mime.urls()) {
        if (url.isLocalFile() || !url.isValid())
            continue;
        // A URL with host H becomes the file "H.url", and one without a host becomes "link.url".
        const QByteArray body = "[InternetShortcut]\r\nURL=" + url.toEncoded() + "\r\n";
        QString name = url.host().isEmpty() ? QStringLiteral("link") : url.host();
        links.push_back({name + QStringLiteral(".url"), contentsOf(body)});
    }
    return links;
}

std::vector<TVirtualFile> DroppedVirtualFiles(const QMimeData &mime) {
    std::vector<TVirtualFile> files = LinksAsShortcuts(mime);
    // Any URLs at all, local ones included, stop the scan of data formats.
    if (!files.empty() || mime.hasUrls())
        return files;
    const QMimeDatabase types;
    for (const QString &format : mime.formats()) {
        const QMimeType type = types.mimeTypeForName(format);
        // Texts and the programs' own formats are no documents; a type without an extension is
        // nothing a file of the list could be.
        if (!type.isValid() || type.inherits(QStringLiteral("text/plain")) || format.startsWith(QLatin1String("text/")) ||
            format.startsWith(QLatin1String("application/x-qt")) || type.preferredSuffix().isEmpty() ||
            format == QLatin1String(kDragBlockMimeType))
            continue;
        const QByteArray body = mime.data(format);
        if (body.isEmpty())
            continue;
        // Only the first format that passes becomes a file, named "Anhang." with the type's
        // preferred suffix.
        files.push_back({QStringLiteral("Anhang.") + type.preferredSuffix(), contentsOf(body)});
        break;
    }
    return files;
}

}  // namespace ui
