// A document's facts read from any text: the bytes as lines of words (first without boxes, then
// with made boxes on two pages), and a field query typed from them. Whatever the text, every
// fact read is well formed: a date a day of the calendar in the plausible years, an amount with
// a point and two places, an IBAN that passes its checksum, and the JSON of it all one line.
#include "facts/date_reading.h"
#include "facts/facts_json.h"
#include "facts/iban.h"
#include "facts/text_facts.h"
#include "search/index/search_query.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkFacts(const facts::TDocumentFacts &f) {
    if (f.date) {
        const std::string &d = f.date->value;
        if (d.size() != 10 || d < "1990-01-01" || d > "2101-12-31" ||
            !facts::IsCalendarDay(std::stoi(d.substr(0, 4)), std::stoi(d.substr(5, 2)), std::stoi(d.substr(8, 2))))
            __builtin_trap();
    }
    if (f.amount) {
        const std::string &a = f.amount->value;
        if (a.size() < 4 || a[a.size() - 3] != '.' || f.amount->currency.empty())
            __builtin_trap();
    }
    if (f.iban && !facts::IsIban(f.iban->value))
        __builtin_trap();
    const std::string json = facts::FactsJson(f);
    if (json.empty() || json.back() != '\n' || json.find('\n') != json.size() - 1)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkFacts(facts::ReadFacts({facts::PageOfText(0, text)}, 2100));

    // The same words with boxes, split over two pages.
    facts::TFactPage first = facts::PageOfText(1, text.substr(0, text.size() / 2));
    facts::TFactPage second = facts::PageOfText(2, text.substr(text.size() / 2));
    double x = 0;
    for (facts::TFactPage *page : {&first, &second})
        for (facts::TFactWord &w : page->words) {
            x = x > 500 ? 0 : x + static_cast<double>(w.text.size());
            w.box = facts::TFactBox{x, 800.0 - w.line * 12, x + 5, 810.0 - w.line * 12};
        }
    checkFacts(facts::ReadFacts({first, second}, 2100));

    const search::TSearchQuery query = search::ParseQuery(text);
    for (const search::TFieldFilter &f : query.fields)
        if (f.field.empty() || (f.match != search::TFieldFilter::TMatch::Range && f.text.empty()))
            __builtin_trap();
    return 0;
}
