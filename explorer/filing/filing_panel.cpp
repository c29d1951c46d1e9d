/*
 * Shows where a file lying in an inbox folder could be filed and under which name, and files it
 * there. ShowFor passes the file to the advisor on a worker thread. The answer comes back to the
 * GUI thread through a queued call and is dropped if generation_ has moved on in the meantime.
 * File hands the choice to the host and then queues the learning on the same worker; the host's
 * undo callback later queues untrain after it. While the host is filing, ShowFor only records the
 * path in pending_.
 */
#include "explorer/filing/filing_panel.h"

#include "explorer/filing/filing_template_dialog.h"
#include "explorer/filing/inbox_folders.h"
#include "facts/filing_name.h"
#include "platform/qt/qstr.h"
#include "platform/safe_file_name.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

namespace explorer {

namespace {

std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(platform::toStdString(s));
    return out;
}

// Gives ".pdf" for "a/Bill.pdf" and ".gz" for "x.tar.gz", since only the last suffix counts; it is
// empty when there is none.
QString extensionOf(const QString &path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

}  // namespace

// Shortens a real folder path so that it starts at the name of the first root that contains it:
// root "/home/u/Docs" with folder "/home/u/Docs/Bank" gives "Docs/Bank". Checking for real plus
// "/" keeps "/home/u/Docs2" from matching. For a root directly under "/" only the leading slash is
// cut. A folder under no root is shown whole.
QString FilingFolderText(const QString &folder, const std::vector<std::string> &roots) {
    for (const std::string &root : roots) {
        const QString real = QFileInfo(platform::toQString(root)).canonicalFilePath();
        if (real.isEmpty() || (folder != real && !folder.startsWith(real + u'/')))
            continue;
        const QString parent = QFileInfo(real).absolutePath();
        return parent == QStringLiteral("/") ? folder.mid(1) : folder.mid(parent.size() + 1);
    }
    return folder;
}

TFilingPanel::TFilingPanel(std::filesystem::path indexFile, Host host, QWidget *parent)
    : QWidget(parent), host_(std::move(host)), advisor_(std::make_shared<TFilingAdvisor>(std::move(indexFile))) {
    setObjectName(QStringLiteral("FilingPanel"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    caption_ = new QLabel(QStringLiteral("<b>Ablegen</b> in"), this);
    folder_ = new QComboBox(this);
    folder_->setObjectName(QStringLiteral("FilingFolder"));
    folder_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    folder_->setMinimumContentsLength(20);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("FilingName"));
    fileButton_ = new QPushButton(QStringLiteral("Ablegen"), this);
    fileButton_->setObjectName(QStringLiteral("FilingFile"));
    fileButton_->setToolTip(QStringLiteral("Eingabetaste"));
    templateButton_ = new QPushButton(QStringLiteral("Vorlage…"), this);
    templateButton_->setObjectName(QStringLiteral("FilingTemplate"));
    layout->addWidget(caption_, 0, 0);
    layout->addWidget(folder_, 0, 1);
    layout->addWidget(fileButton_, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("als"), this), 1, 0);
    layout->addWidget(name_, 1, 1);
    layout->addWidget(templateButton_, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(fileButton_, &QPushButton::clicked, this, [this] { File(); });
    connect(templateButton_, &QPushButton::clicked, this, [this] { EditTemplate(); });
    hide();
}

TFilingPanel::~TFilingPanel() = default;

void TFilingPanel::ShowFor(const QString &path) {
    if (filing_) {
        // The list moves on while a file is filed: the next one is asked for once the model has
        // been told where it went.
        pending_ = path;
        return;
    }
    // The same non-empty path is not asked about again; Refresh clears path_ to force it.
    if (path == path_ && (proposal_ || !path.isEmpty()))
        return;
    path_ = path;
    proposal_.reset();
    // Raising the generation makes any answer still on its way for the previous file be discarded.
    ++generation_;
    hide();
    // Only files whose folder is an inbox are asked about; for any other file the panel stays
    // hidden.
    if (path.isEmpty() || !IsInboxFolder(QFileInfo(path).absolutePath()))
        return;
    ask(path);
}

void TFilingPanel::ask(const QString &path) {
    // Roots, inboxes and the template are read here on the GUI thread and copied into the task, so
    // the worker reads none of the panel's settings.
    std::vector<std::string> roots = host_.roots ? host_.roots() : std::vector<std::string>{};
    std::vector<std::string> inboxes = toStd(InboxFolders());
    const std::string nameTemplate = platform::toStdString(FilingTemplate());
    worker_.Run([this, advisor = advisor_, generation = generation_, file = platform::toStdString(path), roots = std::move(roots),
                 inboxes = std::move(inboxes), nameTemplate] {
        std::optional<TFilingProposal> proposal = advisor->Propose(file, roots, inboxes, nameTemplate);
        QMetaObject::invokeMethod(
            this,
            [this, generation, proposal = std::move(proposal)]() mutable {
                // An answer for a file the list has left is dropped; proposalAnswered fires only
                // for the current file, whether or not there is a proposal.
                if (generation != generation_)
                    return;
                if (proposal)
                    showProposal(std::move(*proposal));
                emit proposalAnswered();
            },
            Qt::QueuedConnection);
    });
}

void TFilingPanel::showProposal(TFilingProposal proposal) {
    const std::vector<std::string> roots = host_.roots ? host_.roots() : std::vector<std::string>{};
    folder_->clear();
    // The best folder comes first at index 0, then the next ones, then a separator. After that
    // come all other folders except those already offered and the one the file lies in. Items show
    // the short text but carry the real path as data, which chosenFolder reads.
    QStringList offered{proposal.folder};
    offered << proposal.next;
    for (const QString &folder : offered)
        folder_->addItem(FilingFolderText(folder, roots), folder);
    folder_->insertSeparator(folder_->count());
    for (const QString &folder : proposal.folders)
        if (!offered.contains(folder) && folder != QFileInfo(proposal.path).canonicalPath())
            folder_->addItem(FilingFolderText(folder, roots), folder);
    folder_->setCurrentIndex(0);
    name_->setText(proposal.name);
    proposal_ = std::move(proposal);
    QWidget::show();
}

QString TFilingPanel::chosenFolder() const { return folder_->currentData().toString(); }

void TFilingPanel::File() {
    if (!proposal_ || !host_.file)
        return;
    const QString folder = chosenFolder();
    // The typed name made safe as the template's are, with room for a "[n]"; the document keeps
    // its type, as a rename keeps it. Nothing typed keeps the suggested name.
    const QString extension = extensionOf(proposal_->path);
    // For extension ".pdf", a typed "Bill.PDF" becomes "Bill". SafeFileName then adds the
    // extension back and leaves kNumberedNameRoom free for a "[n]". If the name comes out empty,
    // the suggested name is used.
    QString typed = name_->text().trimmed();
    if (!extension.isEmpty() && typed.endsWith(extension, Qt::CaseInsensitive))
        typed.chop(extension.size());
    QString name = platform::toQString(
        platform::SafeFileName(platform::toStdString(typed), platform::toStdString(extension), facts::kNumberedNameRoom));
    if (name.isEmpty())
        name = proposal_->name;
    if (folder.isEmpty() || name.isEmpty())
        return;
    const QString from = proposal_->path;
    // Set while the host files, because the host may move the list and so call ShowFor; those
    // calls land in pending_.
    filing_ = true;
    pending_.reset();
    // The folder is passed with a trailing slash. The undo callback holds a QPointer, so it does
    // nothing once the panel is gone.
    const QString taken = host_.file(from, folder + u'/', name, [panel = QPointer<TFilingPanel>(this), from, folder] {
        if (panel)
            panel->untrain(from, folder);
    });
    filing_ = false;
    // An empty result means nothing was filed, and the proposal stays shown.
    if (!taken.isEmpty()) {
        std::vector<std::string> roots = host_.roots ? host_.roots() : std::vector<std::string>{};
        worker_.Run([advisor = advisor_, from = platform::toStdString(from), folder = platform::toStdString(folder),
                     roots = std::move(roots)] { advisor->Learn(from, folder, roots); });
        // Filed: nothing of it is left to file again.
        path_.clear();
        proposal_.reset();
        ++generation_;
        hide();
    }
    // Queued after the learning task, so the proposal for the file the list moved to is computed
    // once the model has learned.
    if (pending_) {
        const QString next = *pending_;
        pending_.reset();
        ShowFor(next);
    }
}

void TFilingPanel::untrain(const QString &from, const QString &folder) {
    // After the learning on the same worker, so that it takes back what was learned.
    std::vector<std::string> roots = host_.roots ? host_.roots() : std::vector<std::string>{};
    worker_.Run([advisor = advisor_, from = platform::toStdString(from), folder = platform::toStdString(folder),
                 roots = std::move(roots)] { advisor->Unlearn(from, folder, roots); });
}

void TFilingPanel::EditTemplate() {
    // Without a proposal, the template is edited against empty facts and no extension.
    const facts::TDocumentFacts facts = proposal_ ? proposal_->facts : facts::TDocumentFacts{};
    const QString extension = proposal_ ? extensionOf(proposal_->path) : QString();
    std::optional<QString> edited;
    if (host_.editTemplate) {
        edited = host_.editTemplate(FilingTemplate(), facts, extension);
    } else {
        TFilingTemplateDialog dialog(FilingTemplate(), facts, extension, window());
        if (dialog.exec() == QDialog::Accepted)
            edited = dialog.Template();
    }
    // A cancelled edit, or a template whose preview reports an error, is not stored.
    if (!edited || !PreviewFilingTemplate(*edited, facts, extension).error.isEmpty())
        return;
    SetFilingTemplate(*edited);
    // The name made anew under the new template.
    Refresh();
}

void TFilingPanel::Refresh() {
    // Clearing path_ first defeats the same-path check in ShowFor, so the current file is asked
    // about again.
    const QString path = path_;
    path_.clear();
    ShowFor(path);
}

void TFilingPanel::keyPressEvent(QKeyEvent *event) {
    // Return and Enter file the proposal; the event is accepted so it goes no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        File();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace explorer
