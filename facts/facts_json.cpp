#include "facts/facts_json.h"

#include "platform/utf8.h"

#include <cstdio>

namespace facts {

namespace {

std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", v);
    // A point whatever the locale says.
    for (char *c = out; *c; ++c)
        if (*c == ',')
            *c = '.';
    return out;
}

std::string factJson(const TFact &fact, bool amount) {
    std::string out = "{\"value\":" + JsonString(fact.value);
    if (amount)
        out += ",\"currency\":" + JsonString(fact.currency);
    out += ",\"page\":" + std::to_string(fact.page) + ",\"box\":";
    if (fact.box)
        out += "[" + number(fact.box->left) + "," + number(fact.box->bottom) + "," + number(fact.box->right) + "," +
               number(fact.box->top) + "]";
    else
        out += "null";
    if (!fact.term.empty())
        out += ",\"term\":" + JsonString(fact.term);
    return out + ",\"confidence\":" + number(fact.confidence) + "}";
}

}  // namespace

std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, i);
        i += d.length ? d.length : 1;
        if (!d.valid) {
            out += "\xEF\xBF\xBD";
        } else if (d.cp == '"' || d.cp == '\\') {
            out += '\\';
            out += static_cast<char>(d.cp);
        } else if (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F)) {  // C0, DEL and C1 escaped, never raw
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(d.cp));
            out += esc;
        } else {
            platform::utf8::append(out, d.cp);
        }
    }
    return out + "\"";
}

std::string FactsJson(const TDocumentFacts &facts) {
    std::string out = "{";
    for (TField f : kFields) {
        if (out.size() > 1)
            out += ",";
        out += JsonString(FieldKey(f)) + ":";
        out += facts[f] ? factJson(*facts[f], f == TField::Amount) : "null";
    }
    return out + "}\n";
}

}  // namespace facts
