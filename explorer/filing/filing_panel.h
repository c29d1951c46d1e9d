#pragma once

#include "platform/serial_worker.h"
#include "explorer/filing/filing_advisor.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The filing panel beside the preview: for a document in an inbox folder that the index knows, the
// folder it belongs in (the model's best, the two next offered first, any folder below the
// document folders to choose) and the name the template gives it, both to change; "Ablegen" or
// Enter anywhere in the panel files it. Nothing moves before that. The suggestion is made on a
// thread of its own: the index and the model file are read there, never on the window's thread.
namespace explorer {

class TFilingPanel : public QWidget {
    Q_OBJECT

public:
    struct Host {
        std::function<std::vector<std::string>()> roots;  // the document folders
        // Moves the file into folder (ending in "/") as name; the name it took, empty when it failed.
        // untrain is to be called when the filing is taken back (Ctrl+Z): the model forgets it.
        std::function<QString(const QString &path, const QString &folder, const QString &name, std::function<void()> untrain)>
            file;
        // "Vorlage…": the template edited for the document's facts; nullopt when cancelled. Null: the dialog.
        std::function<std::optional<QString>(const QString &nameTemplate, const facts::TDocumentFacts &facts,
                                             const QString &extension)>
            editTemplate;
    };

    // indexFile: the index to read (empty: the one the settings name).
    TFilingPanel(std::filesystem::path indexFile, Host host, QWidget *parent = nullptr);
    ~TFilingPanel() override;

    // The document the preview shows (empty: none): the panel hides, and comes back with a
    // suggestion when it lies in an inbox and the index knows it.
    void ShowFor(const QString &path);
    // The document asked for again (an inbox marked or unmarked, the template changed).
    void Refresh();
    // Files the document as the panel says: into the chosen folder under the typed name. The
    // model learns where it went, and forgets it again when the filing is taken back.
    void File();
    // "Vorlage…": the template edited; a new one makes the name anew.
    void EditTemplate();

    // The suggestion shown; nullopt while hidden or asked for.
    const std::optional<TFilingProposal> &Proposal() const { return proposal_; }
    QComboBox *FolderChoice() const { return folder_; }
    QLineEdit *NameField() const { return name_; }

signals:
    // A suggestion arrived and is shown, or the asked-for file has none (the panel stays hidden).
    void proposalAnswered();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ask(const QString &path);
    void showProposal(TFilingProposal proposal);
    // What the user chose: the folder's real path.
    QString chosenFolder() const;
    // The filing of the file from into folder (a real path) taken back: the model as it was.
    void untrain(const QString &from, const QString &folder);

    Host host_;
    std::shared_ptr<TFilingAdvisor> advisor_;  // used on the worker only
    QString path_;                             // the document asked for last
    bool filing_ = false;                      // File() is moving the document
    std::optional<QString> pending_;           // the document shown meanwhile
    std::uint64_t generation_ = 0;             // answers to an older ask are dropped
    std::optional<TFilingProposal> proposal_;
    QLabel *caption_ = nullptr;
    QComboBox *folder_ = nullptr;
    QLineEdit *name_ = nullptr;
    QPushButton *fileButton_ = nullptr;
    QPushButton *templateButton_ = nullptr;
    platform::TSerialWorker worker_;  // last: it stops before the rest goes
};

// How a folder is offered: its path below the document folder's parent ("Belege/Strom/2026").
QString FilingFolderText(const QString &folder, const std::vector<std::string> &roots);

}  // namespace explorer
