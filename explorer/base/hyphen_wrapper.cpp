#include "explorer/base/hyphen_wrapper.h"

#include "platform/folders.h"
#include "platform/qt/qstr.h"

#include <hyphen.h>

#include <algorithm>
#include <cstdlib>

namespace explorer {

namespace {

// Longer letter runs are left whole: libhyphen's pattern matcher works on short words.
constexpr int MaxWordLength = 100;
// The cache is dropped whole when it reaches this size; names repeat from paint to paint.
constexpr int MaxCachedNames = 4096;
// German typesetting keeps two letters on either side of a break.
constexpr int HyphenMin = 2;

struct Language {
    const char *code;
    const char *name;
};
constexpr Language Languages[] = {
    {"de", "Deutsch"},
    {"de_AT", "Deutsch (Österreich)"},
    {"de_BE", "Deutsch (Belgien)"},
    {"de_CH", "Deutsch (Schweiz)"},
    {"de_DE", "Deutsch (Deutschland)"},
    {"de_LI", "Deutsch (Liechtenstein)"},
    {"de_LU", "Deutsch (Luxemburg)"},
    {"en_GB", "Englisch (Vereinigtes Königreich)"},
    {"en_US", "Englisch (Vereinigte Staaten)"},
    {"es_ES", "Spanisch (Spanien)"},
    {"fr_FR", "Französisch (Frankreich)"},
    {"it_IT", "Italienisch (Italien)"},
    {"nl_NL", "Niederländisch (Niederlande)"},
};

QString languageCodeOf(const std::filesystem::path &file) {
    const QString stem = platform::toQString(file.stem());
    return stem.startsWith(QLatin1String("hyph_")) ? stem.mid(5) : QString();
}

// Break positions (a break follows character i) of the letters word[from, from + length) of text.
void addBreaks(_HyphenDict *dict, const QString &text, qsizetype from, qsizetype length, std::vector<qsizetype> &breaks) {
    if (length < 2 * HyphenMin || length > MaxWordLength)
        return;
    // The patterns are lower case, in the dictionary's encoding; positions are mapped back onto
    // the name through byteToChar.
    std::string word;
    std::vector<qsizetype> byteToChar;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar lower = text[from + i].toLower();
        if (dict->utf8) {
            const QByteArray bytes = QString(lower).toUtf8();
            word.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            byteToChar.insert(byteToChar.end(), static_cast<std::size_t>(bytes.size()), i);
        } else {
            if (lower.unicode() > 0xFF || lower.isSurrogate())
                return;  // not in the dictionary's alphabet: the word stays whole
            word.push_back(static_cast<char>(lower.unicode()));
            byteToChar.push_back(i);
        }
    }
    std::vector<char> hyphens(word.size() + 5, '0');
    char **rep = nullptr;
    int *pos = nullptr;
    int *cut = nullptr;
    if (hnj_hyphen_hyphenate3(dict, word.data(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep, &pos,
                              &cut, HyphenMin, HyphenMin, HyphenMin, HyphenMin) == 0) {
        for (std::size_t b = 0; b + 1 < word.size(); ++b) {
            // A break with a spelling change (old-style "ck" -> "k-k") is skipped: the name is
            // shown as it is spelt. A break inside a UTF-8 sequence is none.
            const bool changes = rep && rep[b];
            if ((hyphens[b] & 1) && !changes && byteToChar[b] != byteToChar[b + 1])
                breaks.push_back(from + byteToChar[b] + 1);
        }
    }
    if (rep) {
        for (std::size_t b = 0; b < word.size(); ++b)
            std::free(rep[b]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
}

}  // namespace

void HyphenWrapper::Free::operator()(_HyphenDict *dict) const { hnj_hyphen_free(dict); }

HyphenWrapper::HyphenWrapper(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

HyphenWrapper::~HyphenWrapper() {
    std::lock_guard guard(loaderMutex_);
    if (loader_.joinable())
        loader_.join();
}

QString HyphenWrapper::LanguageName(const QString &code) {
    for (const Language &language : Languages) {
        if (code == QLatin1String(language.code))
            return QString::fromUtf8(language.name);
    }
    return {};
}

void HyphenWrapper::LoadHyphenDictionaries() {
    std::call_once(loaded_, [this] {
        std::filesystem::path chosen;
        for (const auto &folder : folders_) {
            std::error_code ec;
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
                const auto name = entry.path().filename().string();
                if (name.starts_with("hyph_") && entry.path().extension() == ".dic")
                    files.push_back(entry.path());
            }
            // By name, Germany's German last, so that of several German dictionaries it is chosen.
            std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
                const bool aLast = languageCodeOf(a) == QLatin1String("de_DE");
                const bool bLast = languageCodeOf(b) == QLatin1String("de_DE");
                return aLast != bLast ? bLast : a < b;
            });
            for (const auto &file : files) {
                const QString language = LanguageName(languageCodeOf(file));
                DictionaryInfo info{file, QStringLiteral("%1 - %2 Version: ")
                                              .arg(language.isEmpty() ? languageCodeOf(file) : language,
                                                   platform::toQString(file.filename()))};
                if (info.description.contains(QLatin1String("Deutsch")))
                    chosen = file;
                dictionaries_.push_back(std::move(info));
            }
            // The program's own folder comes first; the system's is only a fall-back.
            if (!chosen.empty())
                break;
        }
        if (!chosen.empty())
            chosen_.reset(hnj_hyphen_load(chosen.c_str()));
    });
}

void HyphenWrapper::LoadInBackground(std::function<void()> loaded) {
    std::lock_guard guard(loaderMutex_);
    if (loader_.joinable())
        return;
    loading_ = true;
    loader_ = std::thread([this, loaded = std::move(loaded)] {
        try {
            LoadHyphenDictionaries();
        } catch (...) {
            // A folder that cannot be read leaves the names whole, as no dictionary does.
        }
        loading_ = false;
        if (loaded)
            loaded();
    });
}

bool HyphenWrapper::HasDictionary() {
    LoadHyphenDictionaries();
    return chosen_ != nullptr;
}

QStringList HyphenWrapper::Syllables(const QString &text) {
    if (!HasDictionary())
        return {text};
    std::vector<qsizetype> breaks;
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isLetter())
            ++end;
        addBreaks(chosen_.get(), text, i, end - i, breaks);
        i = end;
    }
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype at : breaks) {
        pieces << text.mid(start, at - start);
        start = at;
    }
    pieces << text.mid(start);
    return pieces;
}

QStringList HyphenWrapper::HyphenateLines(const QString &text, int maxLength) {
    if (maxLength <= 0 || text.size() <= maxLength || loading_)
        return {text};
    const QPair<QString, int> key(text, maxLength);
    {
        std::lock_guard guard(cacheMutex_);
        if (const auto it = cache_.constFind(key); it != cache_.constEnd())
            return *it;
    }
    QStringList lines;
    QString running;
    for (const QString &piece : Syllables(text)) {
        running += piece;
        if (running.size() > maxLength) {
            lines << running;
            running.clear();
        }
    }
    if (!running.isEmpty() || lines.isEmpty())
        lines << running;
    std::lock_guard guard(cacheMutex_);
    if (cache_.size() >= MaxCachedNames)
        cache_.clear();
    cache_.insert(key, lines);
    return lines;
}

QString HyphenWrapper::HyphenateForList(const QString &text, int maxLength) {
    return HyphenateLines(text, maxLength).join(QLatin1String("-<br>"));
}

std::vector<std::filesystem::path> DefaultHyphenFolders() {
    return {platform::ProgramFolder() / "dic", "/usr/share/hyphen"};
}

HyphenWrapper &Hyphenation() {
    static HyphenWrapper wrapper(DefaultHyphenFolders());
    return wrapper;
}

QString HyphenateForList(const QString &text, int maxLength) { return Hyphenation().HyphenateForList(text, maxLength); }

QStringList HyphenateLines(const QString &text, int maxLength) { return Hyphenation().HyphenateLines(text, maxLength); }

}  // namespace explorer
