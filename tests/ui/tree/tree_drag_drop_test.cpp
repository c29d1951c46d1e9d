/*
 * Checks how a data-bound tree packs rows for dragging and how it handles drops. RecordingDragDrop
 * overrides the drop hooks of TVTSCustomTextDragDrop to record what they receive, fills each drag
 * record's FileName from the current row, and stores rows in a TClipBoardStorage. Selected rows
 * travel as records in a fixed-size private block that PackDragBlock builds and UnpackDragBlock
 * reads back. The tests also cover FitRecordStream, MakeSafeFileName and SaveVirtualFiles, which
 * prepare or follow that path.
 */
#include "tree_fixture.h"

#include "foundation/dataset/filer.h"
#include "foundation/dataset/record_stream_format.h"
#include "foundation/folders.h"
#include "platform/qt/qstr.h"
#include "ui/tree/drag_block.h"
#include "ui/tree/tree_drag_drop.h"
#include "ui/tree/virtual_files.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Records each FilesDropped call together with whether a private payload came along, counts
// ForeignDropAt calls and keeps the last rich text.
class RecordingDragDrop : public TVTSCustomTextDragDrop {
public:
    struct Drop {
        QStringList files;
        bool withPayload;
    };
    std::vector<Drop> drops;
    int foreign = 0;
    QByteArray rtf;

protected:
    void FilesDropped(const QStringList &files, const QByteArray *payload) override {
        drops.push_back({files, payload != nullptr});
    }
    void ForeignDropAt(const QPoint &) override { ++foreign; }
    void RtfDropped(const QByteArray &bytes) override { rtf = bytes; }
    void GetDragData(TDragDropDataObject &data) override {
        // Reads the current record of the link's dataset, so the handler must move the dataset to
        // each dragged row before asking for its data.
        data.FileName = QString::fromStdString(link()->DataSet()->FieldByName("FILENAME").AsString());
    }
    std::unique_ptr<TCustomClipBoardStorage> ClipBoardStorageClass() override {
        return std::make_unique<TClipBoardStorage>();
    }

private:
    TVTSDataLink *link() const { return DataLink(); }
};

}  // namespace

TEST(DragBlock, BytesAreExact) {
    platform::TMemoryStream small(std::string("abc"));
    // The block has a fixed size of 64177 bytes: the NUL-ended name at its start, the payload from
    // offset 21, and 155 zero bytes from offset 64022, since 21 plus 64001 payload bytes is 64022.
    const QByteArray block = PackDragBlock("TMessageData", small);
    ASSERT_EQ(block.size(), 64177);
    EXPECT_EQ(block.left(13), QByteArray("TMessageData\0", 13));
    EXPECT_EQ(block.mid(21, 4), QByteArray("abc\0", 4));
    EXPECT_EQ(block.mid(64022), QByteArray(155, '\0'));
    // Long names are cut to 21 bytes; long payloads to 64001.
    platform::TMemoryStream big(std::string(70000, 'x'));
    // A 30-byte name fills all 21 name bytes with no NUL after them, so the payload's first x
    // follows directly.
    const QByteArray cut = PackDragBlock(std::string(30, 'N'), big);
    EXPECT_EQ(cut.left(22), QByteArray(21, 'N') + 'x');
    EXPECT_EQ(cut.count('x'), 64001);
    platform::TMemoryStream out;
    std::string name;
    // Unpacking yields the whole 64001-byte payload area, zero-padded, with the stream rewound to
    // 0 for reading.
    ASSERT_TRUE(UnpackDragBlock(block, &out, name));
    EXPECT_EQ(name, "TMessageData");
    EXPECT_EQ(out.Size(), 64001);
    EXPECT_EQ(out.Position(), 0);
    // A block shorter than the fixed size is refused.
    EXPECT_FALSE(UnpackDragBlock(block.left(100), &out, name));
}

TEST(DragBlock, OnlyWholeRecordsFit) {
    TClipBoardStorage storage;
    for (int i = 0; i < 2000; ++i) {
        TDragDropDataObject data;
        data.DataObject = QString(60, QLatin1Char('d')) + QString::number(i);
        storage.AddRecord(data);
    }
    platform::TMemoryStream stream;
    storage.SaveToStream(stream);
    ASSERT_GT(stream.Size(), 64001);
    // Trims the stream to whole records within 64001 bytes; the loaded count lies strictly between
    // 500 and 2000, and the last record's number, read minus one, shows that the records kept are
    // the first ones, in order.
    FitRecordStream(stream, 64001);
    EXPECT_LE(stream.Size(), 64001);
    const QByteArray block = PackDragBlock("TMessageData", stream);
    platform::TMemoryStream payload;
    std::string name;
    UnpackDragBlock(block, &payload, name);
    TClipBoardStorage back;
    foundation::TBinaryStreamFormat format;
    const int read = back.DataSet.LoadFromStream(payload, format);
    EXPECT_GT(read, 500);
    EXPECT_LT(read, 2000);
    back.DataSet.Last();
    EXPECT_EQ(back.DataSet.FieldByName("DataObject").AsString(),
              std::string(60, 'd') + std::to_string(read - 1));
}

TEST(MakeSafeFileName, Table) {
    const std::pair<QString, QString> cases[] = {
        {"a:b.pdf", "ab.pdf"},
        {" x\t<y>|z?.txt ", "xyz.txt"},
        {"Bericht \"2024\".pdf", "Bericht 2024.pdf"},
        {"ordner/datei.pdf", "ordnerdatei.pdf"},
    };
    // Characters such as : < > | ? " / and tab are removed, and spaces at both ends are trimmed.
    for (const auto &[in, out] : cases)
        EXPECT_EQ(MakeSafeFileName(in), out) << in.toStdString();
    // Nothing left, or only dots: a decimal number.
    for (const QString &in : {QString("<>:*"), QString(".."), QString(" . ")}) {
        // A name left empty, or made only of dots, becomes a decimal number, which toULongLong
        // must then parse.
        bool number = false;
        MakeSafeFileName(in).toULongLong(&number);
        EXPECT_TRUE(number) << in.toStdString();
    }
    const QString longName = QString(300, QChar(0x00E4)) + ".pdf";
    // Three hundred ä characters take 600 UTF-8 bytes; the name is cut to at most 255 bytes and
    // keeps its .pdf ending.
    const QString shortened = MakeSafeFileName(longName);
    EXPECT_LE(shortened.toUtf8().size(), 255);
    EXPECT_TRUE(shortened.endsWith(".pdf"));
}

TEST(VirtualFiles, SavedUniqueAndShortcutsGiveTheirUrl) {
    auto file = [](const QString &name, const QByteArray &bytes) {
        // Each virtual file supplies its contents through a factory that returns a fresh buffer
        // each time.
        return TVirtualFile{name, [bytes] {
                                auto buffer = std::make_unique<QBuffer>();
                                buffer->setData(bytes);
                                return std::unique_ptr<QIODevice>(std::move(buffer));
                            }};
    };
    const QByteArray big(100000, 'z');
    QStringList saved;
    // The first name becomes ab.pdf, so the second, also ab.pdf, gets [1] before its ending; the
    // shortcut file is written too, but it reports its URL instead of a path.
    ASSERT_TRUE(SaveVirtualFiles({file("a:b.pdf", "eins"), file("ab.pdf", big),
                                  file("web.url", "[InternetShortcut]\r\nURL=https://example.org/x\r\n")},
                                 saved));
    ASSERT_EQ(saved.size(), 3);
    const QString folder = platform::toQString(foundation::GetTempDirFolder("VirtualTempPath"));
    EXPECT_EQ(saved[0], folder + "ab.pdf");
    EXPECT_EQ(saved[1], folder + "ab[1].pdf");
    EXPECT_EQ(saved[2], "https://example.org/x");
    QFile second(saved[1]);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // The 100000-byte file is written whole.
    EXPECT_EQ(second.readAll(), big);
    // A link planted in the file's place is replaced, not followed.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    QFile(victim).open(QIODevice::WriteOnly);
    QFile::remove(saved[0]);
    // A symbolic link to a file elsewhere now stands at the first saved path.
    ASSERT_TRUE(QFile::link(victim, saved[0]));
    ASSERT_TRUE(SaveVirtualFiles({file("ab.pdf", "neu")}, saved));
    QFile untouched(victim);
    untouched.open(QIODevice::ReadOnly);
    EXPECT_TRUE(untouched.readAll().isEmpty());
    QFile::remove(saved[0]);
    QFile::remove(folder + "ab[1].pdf");
    // Removes the files this test left in the shared temp folder, web.url included.
    QFile::remove(folder + "web.url");
}

TEST(TreeDragDrop, DragOffersBlockFilesAndText) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("da.pdf");
    QFile(existing).open(QIODevice::WriteOnly);
    foundation::TVirtualDataSet ds;
    treetest::openFileList(ds, {platform::toStdString(existing), "/nirgends/weg.pdf", "c.pdf"});
    foundation::TDataSource source;
    source.SetDataSet(&ds);
    TVirtualStringTree tree;
    TVTSDataLink::SetupTree(&tree);
    auto link = std::make_unique<TVTSDataLink>(&source, &tree);
    link->SetTemplate("[FILENAME]");
    link->DragTemplate = "<b>[FILENAME]</b>";
    RecordingDragDrop handler;
    handler.SetDataLink(link.get());
    // The current record is 3, and it must be 3 again after BuildDragData walks the selected rows.
    ds.SetRecNo(3);
    // Selects the first two rows: the file that exists and the missing one.
    tree.selectionModel()->select(QItemSelection(tree.model()->index(0, 0), tree.model()->index(1, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TDragData data = handler.BuildDragData();
    EXPECT_EQ(ds.RecNo(), 3);
    ASSERT_EQ(data.Mime->urls().size(), 1);  // only names that exist are offered as files
    EXPECT_EQ(data.Mime->urls()[0].toLocalFile(), existing);
    // The plain text lists every selected name, one per line, missing files included.
    EXPECT_EQ(data.Mime->text(), existing + "\n/nirgends/weg.pdf");
    // RenderDragImage makes the image at least 200 pixels wide.
    EXPECT_GE(data.Image.width(), 200);
    const QByteArray block = data.Mime->data(kDragBlockMimeType);
    ASSERT_EQ(block.size(), 64177);
    platform::TMemoryStream payload;
    std::string name;
    UnpackDragBlock(block, &payload, name);
    TClipBoardStorage rows;
    foundation::TBinaryStreamFormat format;
    // The block holds the two selected rows as records, and the first of them is row 1 with ID 1.
    ASSERT_EQ(rows.DataSet.LoadFromStream(payload, format), 2);
    EXPECT_EQ(rows.DataSet.FieldByName("RecNo").AsInteger(), 1);
    EXPECT_EQ(rows.DataSet.FieldByName("ID").AsInteger(), 1);
    // Own rows are not welcome on a bound tree.
    EXPECT_FALSE(handler.DoDragOver(*data.Mime));
    // Even after it is refused on drag-over, a drop still reaches FilesDropped, here with the
    // private payload.
    handler.DoDrop(*data.Mime, QPoint(1, 1));
    ASSERT_EQ(handler.drops.size(), 1u);
    EXPECT_TRUE(handler.drops[0].withPayload);
}

TEST(TreeDragDrop, DropsOfFilesLinksAndRichText) {
    foundation::TVirtualDataSet ds;
    treetest::openFileList(ds, {"a.pdf"});
    foundation::TDataSource source;
    source.SetDataSet(&ds);
    TVirtualStringTree tree;
    auto link = std::make_unique<TVTSDataLink>(&source, &tree);
    RecordingDragDrop handler;
    handler.SetDataLink(link.get());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/x.pdf"), QUrl::fromLocalFile("/tmp/y.pdf")});
    // Dragged local files are accepted; the drop passes on their paths without a payload and
    // counts as one foreign drop.
    EXPECT_TRUE(handler.DoDragOver(files));
    handler.DoDrop(files, QPoint(3, 4));
    ASSERT_EQ(handler.drops.size(), 1u);
    EXPECT_EQ(handler.drops[0].files, (QStringList{"/tmp/x.pdf", "/tmp/y.pdf"}));
    EXPECT_FALSE(handler.drops[0].withPayload);
    EXPECT_EQ(handler.foreign, 1);
    // A browser link: first nothing, then its address.
    handler.drops.clear();
    QMimeData web;
    web.setUrls({QUrl("https://example.org/seite.html")});
    web.setData("text/rtf", "{\\rtf1 x}");
    // A web URL gives one FilesDropped call with no files and one with its address, and the rich
    // text goes to RtfDropped.
    handler.DoDrop(web, QPoint());
    ASSERT_EQ(handler.drops.size(), 2u);
    EXPECT_TRUE(handler.drops[0].files.isEmpty());
    EXPECT_EQ(handler.drops[1].files, QStringList{"https://example.org/seite.html"});
    EXPECT_EQ(handler.rtf, "{\\rtf1 x}");
    // A damaged private block is no private data: the drop is a foreign one.
    handler.drops.clear();
    QMimeData broken;
    platform::TMemoryStream junk(std::string("TPF0\x01\x05", 6));
    broken.setData(kDragBlockMimeType, PackDragBlock("TMessageData", junk));
    // The block unpacks, but its payload is not a readable record stream, so the drop is handled
    // as a foreign one and ForeignDropAt counts it.
    handler.DoDrop(broken, QPoint());
    EXPECT_EQ(handler.foreign, 3);
    ASSERT_EQ(handler.drops.size(), 2u);  // no files, then no virtual files
    EXPECT_FALSE(handler.drops[0].withPayload);
    // A block of another program: nothing but its rich text.
    handler.drops.clear();
    QMimeData other;
    // A block with a name other than TMessageData is not treated as private data, and with no
    // files or URLs the drop reaches no FilesDropped call.
    other.setData(kDragBlockMimeType, PackDragBlock("Fremd", junk));
    handler.DoDrop(other, QPoint());
    EXPECT_TRUE(handler.drops.empty());
}
