#include "facts/filing_name.h"
#include "facts/filing_suggestion.h"
#include "facts/folder_model.h"
#include "platform/safe_file_name.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Made documents of senders and kinds, each with its own letterhead and its kind's wording, the
// rest of the words drawn from a pool all share, so that only what tells a folder apart can.
class MadeDocuments {
public:
    static constexpr const char *kSenders[] = {"Stadtwerke Nordhafen", "Telekabel Süd", "Praxis Lindenhof",
                                               "Finanzamt Kesselberg", "Baumarkt Eichental", "Versicherung Rheinblick"};
    static constexpr const char *kStreets[] = {"Kaistraße", "Funkweg", "Lindenallee", "Amtsplatz", "Holzweg", "Uferstraße"};
    static constexpr const char *kKinds[] = {"Rechnung", "Vertrag", "Mahnung"};
    static constexpr const char *kKindWords[] = {"Leistungszeitraum Verbrauch Zählerstand Positionen",
                                                 "Vertragsbeginn Laufzeit Vertragspartner Bedingungen",
                                                 "Zahlungsverzug Mahngebühr Frist Inkasso"};
    static constexpr const char *kShared[] = {"bitte", "beachten", "weiterhin", "Kundenservice", "erreichen", "Unterlagen",
                                              "wichtig", "Hinweis", "Anlage", "gern", "Fragen", "Wochentagen",
                                              "Formular", "Anschrift", "Auskunft", "Zeitraum"};

    // The text of document number n of sender s and kind k.
    std::string Text(std::size_t s, std::size_t k, unsigned n) {
        std::string text = std::string(kSenders[s]) + " GmbH\n" + kStreets[s] + " 1\n" + kKinds[k] + "\n" + kKindWords[k] + "\n";
        for (int i = 0; i < 12; ++i)
            (text += kShared[Next(n) % std::size(kShared)]) += ' ';
        return text;
    }
    facts::TDocumentFacts Facts(std::size_t s, std::size_t k) {
        facts::TDocumentFacts f;
        f.sender = facts::TFact{std::string(kSenders[s]) + " GmbH", "", 1, std::nullopt, "", 0.9};
        f.kind = facts::TFact{kKinds[k], "", 1, std::nullopt, "", 0.9};
        return f;
    }
    facts::TFilingFeatures Features(std::size_t s, std::size_t k, unsigned n) { return facts::FilingFeatures(Text(s, k, n), Facts(s, k)); }
    static std::string Folder(std::size_t s, std::size_t k) { return std::string("/docs/") + kSenders[s] + "/" + kKinds[k]; }

private:
    // The same draws on every machine.
    unsigned Next(unsigned n) {
        state_ = state_ * 1103515245u + 12345u + n;
        return state_ >> 16;
    }
    unsigned state_ = 1;
};

facts::TFolderModel trained(MadeDocuments &made, unsigned perFolder) {
    facts::TFolderModel model;
    for (std::size_t s = 0; s < std::size(MadeDocuments::kSenders); ++s)
        for (std::size_t k = 0; k < std::size(MadeDocuments::kKinds); ++k)
            for (unsigned n = 0; n < perFolder; ++n)
                model.Add(MadeDocuments::Folder(s, k), made.Features(s, k, n));
    return model;
}

TEST(FolderModel, LearnsATreeAndSuggestsTheRightFolderWithTwoNext) {
    MadeDocuments made;
    const facts::TFolderModel model = trained(made, 4);
    EXPECT_EQ(model.Folders(), 18u);
    EXPECT_EQ(model.Documents(), 72u);
    for (std::size_t s = 0; s < std::size(MadeDocuments::kSenders); ++s)
        for (std::size_t k = 0; k < std::size(MadeDocuments::kKinds); ++k) {
            const std::vector<facts::TFolderGuess> guesses = model.Suggest(made.Features(s, k, 100 + s), 3);
            ASSERT_EQ(guesses.size(), 3u);
            EXPECT_EQ(guesses[0].folder, MadeDocuments::Folder(s, k));
            EXPECT_GT(guesses[0].probability, guesses[1].probability);
            EXPECT_GE(guesses[1].probability, guesses[2].probability);
        }
    // A document without facts goes by its words alone.
    const facts::TFilingFeatures wordsOnly = facts::FilingFeatures(made.Text(2, 1, 7), {});
    EXPECT_EQ(model.Suggest(wordsOnly, 1).at(0).folder, MadeDocuments::Folder(2, 1));
    // The folder a document lies in is never suggested for it.
    const std::vector<facts::TFolderGuess> elsewhere = model.Suggest(made.Features(0, 0, 5), 3, {MadeDocuments::Folder(0, 0)});
    ASSERT_FALSE(elsewhere.empty());
    EXPECT_NE(elsewhere[0].folder, MadeDocuments::Folder(0, 0));
    EXPECT_TRUE(facts::TFolderModel().Suggest(made.Features(0, 0, 5), 3).empty());
    // Documents without words or facts (pictures) are no reason for a score that is no number.
    facts::TFolderModel pictures;
    pictures.Add("/docs/Bilder", {});
    pictures.Add("/docs/Fotos", {});
    pictures.Add("/docs/Fotos", {});
    const std::vector<facts::TFolderGuess> picture = pictures.Suggest({}, 2);
    ASSERT_EQ(picture.size(), 2u);
    EXPECT_EQ(picture[0].folder, "/docs/Fotos");  // the larger folder
    EXPECT_NEAR(picture[0].probability + picture[1].probability, 1.0, 1e-9);
}

// Documents filed or moved are learned and forgotten at once: what the user filed elsewhere is
// suggested there from then on.
TEST(FolderModel, FollowsWhereTheUserFilesDocuments) {
    MadeDocuments made;
    facts::TFolderModel model = trained(made, 3);
    const std::string before = MadeDocuments::Folder(4, 0), after = "/docs/Steuer/2026";
    for (unsigned n = 0; n < 3; ++n) {
        model.Remove(before, made.Features(4, 0, n));
        model.Add(after, made.Features(4, 0, n));
    }
    EXPECT_EQ(model.Suggest(made.Features(4, 0, 50), 1).at(0).folder, after);
    EXPECT_EQ(model.Folders(), 18u);  // the emptied folder is gone, the new one counted
    model.Remove("/docs/nie", made.Features(4, 0, 1));  // never learned there: nothing changes
    EXPECT_EQ(model.Documents(), 54u);
}

// A filing taken back: the document forgotten where it was filed and learned where it lay again
// leaves the model's file as it was; forgetting it where it never was says so.
TEST(FolderModel, AFilingTakenBackLeavesTheSameFile) {
    MadeDocuments made;
    facts::TFolderModel model = trained(made, 3);
    const std::string before = model.Save();
    const facts::TFilingFeatures document = made.Features(1, 0, 1);
    const std::string lay = MadeDocuments::Folder(1, 0), filed = MadeDocuments::Folder(2, 1);
    ASSERT_TRUE(model.Remove(lay, document));
    model.Add(filed, document);
    ASSERT_NE(model.Save(), before);
    EXPECT_TRUE(model.Remove(filed, document));
    model.Add(lay, document);
    EXPECT_EQ(model.Save(), before);
    EXPECT_FALSE(model.Remove("/docs/nie", document));
}

TEST(FolderModel, SavedAndLoadedItSuggestsAlikeAndDamagedFilesAreRefused) {
    MadeDocuments made;
    facts::TFolderModel model = trained(made, 3);
    model.Add("/docs/mit\tTab\nund \\ Zeile", made.Features(5, 2, 9));
    model.stamp = "72-abc";
    const std::string saved = model.Save();
    const std::optional<facts::TFolderModel> loaded = facts::TFolderModel::Load(saved);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->stamp, "72-abc");
    EXPECT_EQ(loaded->Save(), saved);
    for (std::size_t s = 0; s < std::size(MadeDocuments::kSenders); ++s) {
        const facts::TFilingFeatures doc = made.Features(s, 1, 77);
        EXPECT_EQ(loaded->Suggest(doc, 3).at(0).folder, model.Suggest(doc, 3).at(0).folder);
    }
    EXPECT_TRUE(loaded->Suggest(made.Features(0, 0, 1), 30).size() == 19u);

    const std::size_t words = saved.find('\n', saved.find("\n/docs/mit") + 1) + 1;  // the first word line
    const std::string damaged[] = {
        "",
        "orvik-filing-model 1\n" + saved.substr(saved.find('\n') + 1),  // words folded otherwise: trained anew
        "orvik-filing-model 3\n" + saved.substr(saved.find('\n') + 1),
        saved.substr(0, saved.find("folders")) + "folders\t999\n",
        saved.substr(0, words) + "wort\t99:1\n",   // a folder that is not there
        saved.substr(0, words) + "wort\t0:x\n",
        saved.substr(0, words) + "wort\n",
        saved.substr(0, words) + "wort\\q\t0:1\n",  // an escape Save never writes
        saved + saved.substr(words, saved.find('\n', words) + 1 - words),  // a word twice
    };
    for (const std::string &bytes : damaged)
        EXPECT_FALSE(facts::TFolderModel::Load(bytes)) << bytes.substr(0, 80);
}

// Names made from the template: never a folder, a hidden file, a control character or a name too
// long for the file system, whatever the document says.
TEST(FilingName, TemplateNamesAreSafe) {
    const auto factsOf = [](const char *date, const char *sender, const char *kind, const char *number) {
        facts::TDocumentFacts f;
        const auto set = [](std::optional<facts::TFact> &into, const char *value) {
            if (value)
                into = facts::TFact{value, "", 1, std::nullopt, "", 0.9};
        };
        set(f.date, date), set(f.sender, sender), set(f.kind, kind), set(f.number, number);
        return f;
    };
    const std::string longSender(400, 'x');
    const struct {
        const char *what;
        facts::TDocumentFacts facts;
        std::string expected;
    } cases[] = {
        {"every field", factsOf("2026-12-14", "Stadtwerke Nord GmbH", "Rechnung", "R-4711"), "2026-12-14 Stadtwerke Nord GmbH Rechnung R-4711.pdf"},
        {"missing fields leave no blanks", factsOf(nullptr, "SWM", nullptr, "12"), "SWM 12.pdf"},
        {"slashes and Windows' characters", factsOf("2026-01-02", "A/B \\ C: \"D\" <E>", "Brief", "12/34"), "2026-01-02 AB C D E Brief 1234.pdf"},
        {"a sender that climbs up", factsOf(nullptr, "../..", nullptr, nullptr), ""},
        {"dots and blanks in front", factsOf(nullptr, " ..hidden", nullptr, nullptr), "hidden.pdf"},
        {"control and direction characters", factsOf(nullptr, "Evil\x01\x1b[31m\u202Efdp.exe\x7f", "Brief", nullptr), "Evil[31mfdp.exe Brief.pdf"},
        {"broken UTF-8 is dropped", factsOf(nullptr, "M\xC3\xBCller \xC3(", nullptr, nullptr), "Müller (.pdf"},
        {"nothing known", factsOf(nullptr, nullptr, nullptr, nullptr), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(facts::FilingName(facts::kDefaultNameTemplate, c.facts, ".pdf"), c.expected) << c.what;

    // Cut to what the file system takes, with room for "[n]", never inside a character.
    const std::string umlauts = [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s += "ä";
        return s;
    }();
    for (const std::string &sender : {longSender, umlauts}) {
        const std::string name = facts::FilingName("{Absender}", factsOf(nullptr, sender.c_str(), nullptr, nullptr), ".pdf");
        EXPECT_LE(name.size() + 7, platform::kMaxFileNameBytes);
        EXPECT_TRUE(name.ends_with(".pdf"));
        EXPECT_EQ(name.size() % (sender == umlauts ? 2 : 1), 0u);
    }
    // A date format; other fields as they are.
    EXPECT_EQ(facts::FilingName("{Belegdatum:dd.MM.yy} {Art}", factsOf("2026-12-14", nullptr, "Brief", nullptr), ""), "14.12.26 Brief");
}

// The template the user writes: a field it does not know is named (the editor refuses it), and a
// fact the document does not say leaves neither a double nor a trailing blank.
TEST(FilingName, TemplateFieldsKnownAndEmptyOnesDropOut) {
    const struct {
        const char *nameTemplate;
        std::optional<std::string> unknown;
    } fields[] = {
        {"{Belegdatum:yyyy-MM-dd} {Absender} {Art} {Nummer} {Betrag}", std::nullopt},
        {"Beleg ohne Feld", std::nullopt},
        {"{Belegdatum} {Datum}", "Datum"},
        {"{absender}", "absender"},  // names are written as offered
        {"{Art:lang}", "Art:lang"},   // only the date takes a format
        {"{}", ""},
        {"{Absender", "{"},
        {"{Art} {Nummer", "{"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(facts::UnknownTemplateField(f.nameTemplate), f.unknown) << f.nameTemplate;

    facts::TDocumentFacts onlyKind;
    onlyKind.kind = facts::TFact{"Rechnung", "", 1, std::nullopt, "", 0.9};
    const struct {
        const char *nameTemplate;
        const char *expected;
    } names[] = {
        {"{Belegdatum} {Absender} {Art} {Nummer}", "Rechnung.pdf"},
        {"{Art} {Absender}  {Nummer} Beleg", "Rechnung Beleg.pdf"},
        {"Beleg {Absender} {Art} {Betrag}", "Beleg Rechnung.pdf"},
        {"{Absender} {Nummer}", ""},
    };
    for (const auto &n : names)
        EXPECT_EQ(facts::FilingName(n.nameTemplate, onlyKind, ".pdf"), n.expected) << n.nameTemplate;
}

TEST(FilingName, ATakenNameIsNumbered) {
    testsupport::TempDir dir;
    const fs::path folder = dir.path();
    EXPECT_EQ(facts::FreeName(folder, "a.pdf"), "a.pdf");
    std::ofstream(folder / "a.pdf") << "x";
    fs::create_directory(folder / "a[1].pdf");
    fs::create_symlink(folder / "fehlt", folder / "a[2].pdf");  // a dangling link takes its name too
    EXPECT_EQ(facts::FreeName(folder, "a.pdf"), "a[3].pdf");
    std::ofstream(folder / "ohne") << "x";
    EXPECT_EQ(facts::FreeName(folder, "ohne"), "ohne[1]");
}

// The suggestion for a file in an inbox: the best folder but its own, the template's name free
// there, or the file's own name when the facts give none.
TEST(FilingSuggestion, FolderNameAndTwoNext) {
    testsupport::TempDir dir;
    MadeDocuments made;
    facts::TFolderModel model;
    const std::string target = (dir.path() / "Telekabel").string(), inbox = (dir.path() / "Eingang").string();
    fs::create_directories(target);
    for (unsigned n = 0; n < 3; ++n) {
        model.Add(target, made.Features(1, 0, n));
        model.Add(inbox, made.Features(1, 0, n + 10));
        model.Add((dir.path() / "Praxis").string(), made.Features(2, 0, n));
        model.Add((dir.path() / "Amt").string(), made.Features(3, 0, n));
    }
    facts::TDocumentFacts f = made.Facts(1, 0);
    f.date = facts::TFact{"2026-11-30", "", 1, std::nullopt, "", 0.9};
    std::ofstream(fs::path(target) / "2026-11-30 Telekabel Süd GmbH Rechnung.PDF") << "x";
    const facts::TFilingSuggestion s =
        facts::SuggestFiling(model, inbox + "/scan 1.PDF", made.Features(1, 0, 40), f, facts::kDefaultNameTemplate);
    EXPECT_EQ(s.folder, target);
    EXPECT_EQ(s.name, "2026-11-30 Telekabel Süd GmbH Rechnung[1].PDF");
    ASSERT_EQ(s.next.size(), 2u);
    EXPECT_NE(s.next[0], inbox);
    EXPECT_NE(s.next[1], inbox);
    EXPECT_EQ(facts::SuggestFiling(model, inbox + "/scan\x01.pdf", made.Features(1, 0, 41), {}, facts::kDefaultNameTemplate).name,
              "scan.pdf");
    EXPECT_TRUE(facts::SuggestFiling(facts::TFolderModel(), inbox + "/a.pdf", made.Features(1, 0, 41), f, facts::kDefaultNameTemplate)
                    .folder.empty());
}

}  // namespace
