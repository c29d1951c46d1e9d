#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct _HyphenDict;

namespace explorer {

// Breaking long file names into lines for the list cells, at syllable boundaries, with the German
// hyphenation patterns of libhyphen ("hyph_<language>.dic", ISO-8859-1 encoded).
class HyphenWrapper {
public:
    // A dictionary file found, with the text its language gives ("<language> - <file> Version: ").
    struct DictionaryInfo {
        std::filesystem::path file;
        QString description;
    };

    // Looks for dictionaries in folders, in order (the program's "dic" folder, then the system's).
    explicit HyphenWrapper(std::vector<std::filesystem::path> folders);
    ~HyphenWrapper();

    // Reads the folders once; every German dictionary is activated and the last one found is
    // chosen. Later calls return at once (or wait for a load under way).
    void LoadHyphenDictionaries();
    // The same load on a thread of its own (libhyphen takes seconds to build the German
    // patterns), once; loaded then runs on that thread. While it runs, HyphenateLines leaves
    // names whole instead of waiting, so a list paints at once and is measured again later.
    void LoadInBackground(std::function<void()> loaded);
    // Whether a background load was started and has not finished.
    bool Loading() const { return loading_; }
    // Whether a dictionary was chosen (loads first).
    bool HasDictionary();
    const std::vector<DictionaryInfo> &Dictionaries() const { return dictionaries_; }

    // The syllables of text; joined they give text again. One piece when no dictionary is chosen.
    QStringList Syllables(const QString &text);

    // Text broken into the lines of a cell maxLength characters wide: a line ends after the piece
    // that makes it longer than maxLength. Text not longer than maxLength, or maxLength 0, is one
    // line, and no dictionary is loaded for it; so is any text while a background load runs.
    // Results are kept per (text, width): the lists ask for the same names on every paint.
    QStringList HyphenateLines(const QString &text, int maxLength);
    // The lines joined by "-<br>", as the cells show them (the text is not escaped).
    QString HyphenateForList(const QString &text, int maxLength);

    // The language name of a dictionary's language code ("de_DE" -> "Deutsch (Deutschland)"),
    // fixed so that it does not depend on the system's language; empty when unknown.
    static QString LanguageName(const QString &code);

private:
    std::vector<std::filesystem::path> folders_;
    std::once_flag loaded_;
    std::vector<DictionaryInfo> dictionaries_;
    struct Free {
        void operator()(_HyphenDict *dict) const;
    };
    std::unique_ptr<_HyphenDict, Free> chosen_;
    std::mutex cacheMutex_;
    QHash<QPair<QString, int>, QStringList> cache_;
    std::atomic<bool> loading_{false};
    std::mutex loaderMutex_;
    std::thread loader_;  // joined by the destructor: it uses this object
};

// The explorer's dictionary folders: "dic" beside the program, then /usr/share/hyphen.
std::vector<std::filesystem::path> DefaultHyphenFolders();

// The process's wrapper over the default folders.
HyphenWrapper &Hyphenation();

// HyphenateForList and HyphenateLines of the process's wrapper.
QString HyphenateForList(const QString &text, int maxLength);
QStringList HyphenateLines(const QString &text, int maxLength);

}  // namespace explorer
