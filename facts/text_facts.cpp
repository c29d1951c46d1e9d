#include "facts/text_facts.h"

#include "facts/fact_readers.h"

#include <ctime>

namespace facts {

TDocumentFacts ReadFacts(const std::vector<TFactPage> &pages, int latestYear) {
    const std::vector<TFactLine> lines = LinesOf(pages);
    TDocumentFacts out;
    out.sender = ReadSender(lines);
    out.amount = ReadAmount(lines);
    std::optional<TWordAt> title;
    out.kind = ReadKind(lines, out.amount && out.amount->confidence >= kTotalConfidence, &title);
    const std::optional<TKind> kind = out.kind ? KindOfName(out.kind->value) : std::nullopt;
    out.date = ReadDate(lines, latestYear, kind);
    out.number = ReadNumber(lines, kind, title);
    out.iban = ReadIban(lines, kind);
    Tidy(out);
    return out;
}

int LatestPlausibleYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900 + 1;
}

}  // namespace facts
