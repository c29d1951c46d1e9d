#include "ui/file_list_mime.h"

#include <gtest/gtest.h>

#include <QMimeData>

namespace {

// What we put on the clipboard reads back as the same files, whichever list a reader takes.
TEST(FileListMime, WrittenListsReadBackAsTheSameFiles)
{
    const QStringList paths{QStringLiteral("/docs/a b.pdf"), QStringLiteral("/docs/Ä&<#>.txt")};
    const auto data = ui::FileListMimeData(paths);
    EXPECT_EQ(data->text(), paths.join(u'\n'));
    QList<QUrl> urls = ui::FileListUrls(*data);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), paths[0]);
    EXPECT_EQ(urls[1].toLocalFile(), paths[1]);

    // A file manager that offers only GNOME's list: its action line is no file.
    QMimeData gnomeOnly;
    gnomeOnly.setData(QStringLiteral("x-special/gnome-copied-files"),
                      data->data(QStringLiteral("x-special/gnome-copied-files")));
    urls = ui::FileListUrls(gnomeOnly);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[1].toLocalFile(), paths[1]);

    QMimeData cut;
    cut.setData(QStringLiteral("x-special/gnome-copied-files"), "cut\nfile:///x/y.pdf\n");
    urls = ui::FileListUrls(cut);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toLocalFile(), QStringLiteral("/x/y.pdf"));

    QMimeData textOnly;
    textOnly.setText(QStringLiteral("/not/a/list.pdf"));
    EXPECT_TRUE(ui::FileListUrls(textOnly).isEmpty());
}

}  // namespace
