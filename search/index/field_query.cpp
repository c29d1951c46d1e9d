#include "search/index/field_query.h"

#include "text/tokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace search {

namespace {

struct TFieldName {
    std::string_view typed;
    std::string_view key;
    TFieldFilter::TMatch match;
};
constexpr std::array<TFieldName, 6> kNames = {{
    {"absender", "sender", TFieldFilter::TMatch::Contains},
    {"art", "kind", TFieldFilter::TMatch::Starts},
    {"datum", "date", TFieldFilter::TMatch::Range},
    {"betrag", "amount", TFieldFilter::TMatch::Range},
    {"nummer", "number", TFieldFilter::TMatch::Contains},
    {"iban", "iban", TFieldFilter::TMatch::Contains},
}};

bool digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// A year, a month or a day in ISO form ("2026", "2026-11", "2026-11-14"), as given; nullopt else.
std::optional<std::string> datePrefix(std::string_view s) {
    if (s.size() != 4 && s.size() != 7 && s.size() != 10)
        return std::nullopt;
    if (!digits(s.substr(0, 4)))
        return std::nullopt;
    if (s.size() >= 7 && (s[4] != '-' || !digits(s.substr(5, 2)) || s.substr(5, 2) < "01" || s.substr(5, 2) > "12"))
        return std::nullopt;
    if (s.size() == 10 && (s[7] != '-' || !digits(s.substr(8, 2)) || s.substr(8, 2) < "01" || s.substr(8, 2) > "31"))
        return std::nullopt;
    return std::string(s);
}

// An amount typed as "100", "100,50", "1.234,56" or "100.5", in cents.
std::optional<std::int64_t> cents(std::string_view s) {
    std::string text(s);
    char point = '.';
    if (text.find(',') != std::string::npos) {
        std::erase(text, '.');  // thousands apart
        point = ',';
    }
    const std::size_t at = text.find(point);
    const std::string whole = text.substr(0, at);
    std::string part = at == std::string::npos ? "" : text.substr(at + 1);
    if (!digits(whole) || whole.size() > 12 || part.size() > 2 || (!part.empty() && !digits(part)))
        return std::nullopt;
    part.resize(2, '0');
    std::int64_t value = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), value);
    return value * 100 + (part[0] - '0') * 10 + (part[1] - '0');
}

bool range(std::string_view value, std::string_view &from, std::string_view &to) {
    const std::size_t dots = value.find("..");
    if (dots == std::string_view::npos)
        return false;
    from = value.substr(0, dots);
    to = value.substr(dots + 2);
    return !from.empty() || !to.empty();
}

bool dateRange(std::string_view value, TFieldFilter &f) {
    std::string_view from = value, to = value;
    range(value, from, to);
    const std::optional<std::string> a = from.empty() ? std::optional<std::string>("") : datePrefix(from);
    const std::optional<std::string> b = to.empty() ? std::optional<std::string>("") : datePrefix(to);
    if (!a || !b)
        return false;
    f.from = *a;
    f.to = *b;
    return true;
}

bool amountRange(std::string_view value, TFieldFilter &f) {
    std::string_view from, to;
    if (range(value, from, to)) {
        const std::optional<std::int64_t> a = from.empty() ? std::optional<std::int64_t>(0) : cents(from);
        const std::optional<std::int64_t> b = to.empty() ? std::optional<std::int64_t>(0) : cents(to);
        if (!a || !b)
            return false;
        f.from = from.empty() ? "" : std::to_string(*a);
        f.to = to.empty() ? "" : std::to_string(*b);
        return true;
    }
    std::string_view op;
    for (std::string_view o : {">=", "<=", ">", "<", "="})
        if (value.starts_with(o)) {
            op = o;
            break;
        }
    const std::optional<std::int64_t> v = cents(value.substr(op.size()));
    if (!v)
        return false;
    if (op == ">")
        f.from = std::to_string(*v + 1);
    else if (op == ">=")
        f.from = std::to_string(*v);
    else if (op == "<")
        f.to = std::to_string(*v - 1);
    else if (op == "<=")
        f.to = std::to_string(*v);
    else
        f.from = f.to = std::to_string(*v);
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<TFieldFilter> FieldFilterOf(std::string_view name, std::string_view value) {
    std::string typed;
    for (const char c : name)
        typed += lower(c);
    for (const TFieldName &n : kNames) {
        if (typed != n.typed)
            continue;
        TFieldFilter f;
        f.field = n.key;
        f.match = n.match;
        if (n.key == "date")
            return dateRange(value, f) ? std::optional(f) : std::nullopt;
        if (n.key == "amount")
            return amountRange(value, f) ? std::optional(f) : std::nullopt;
        f.text = FoldedFact(value);
        if (n.key == "iban")
            std::erase(f.text, ' ');
        return f.text.empty() ? std::nullopt : std::optional(f);
    }
    return std::nullopt;
}

std::string TakeFields(std::string_view typed, std::vector<TFieldFilter> &fields) {
    std::string rest(typed);
    std::size_t pos = 0;
    bool quoted = false;
    while (pos < typed.size()) {
        if (typed[pos] == '"') {
            quoted = !quoted;
            ++pos;
            continue;
        }
        // A field's name starts a word outside quotes.
        if (quoted || (pos > 0 && !blank(typed[pos - 1]))) {
            ++pos;
            continue;
        }
        const std::size_t colon = typed.find(':', pos);
        std::size_t nameEnd = pos;
        while (nameEnd < typed.size() && ((typed[nameEnd] >= 'a' && typed[nameEnd] <= 'z') || (typed[nameEnd] >= 'A' && typed[nameEnd] <= 'Z')))
            ++nameEnd;
        if (colon != nameEnd || colon == pos || colon + 1 >= typed.size() || blank(typed[colon + 1])) {
            ++pos;
            continue;
        }
        std::size_t end;
        std::string_view value;
        if (typed[colon + 1] == '"') {
            const std::size_t close = typed.find('"', colon + 2);
            end = close == std::string_view::npos ? typed.size() : close + 1;
            value = typed.substr(colon + 2, (close == std::string_view::npos ? typed.size() : close) - colon - 2);
        } else {
            end = colon + 1;
            while (end < typed.size() && !blank(typed[end]))
                ++end;
            value = typed.substr(colon + 1, end - colon - 1);
        }
        if (std::optional<TFieldFilter> f = FieldFilterOf(typed.substr(pos, colon - pos), value)) {
            fields.push_back(std::move(*f));
            for (std::size_t i = pos; i < end; ++i)
                rest[i] = ' ';
            pos = end;
            continue;
        }
        ++pos;
    }
    return rest;
}

std::string FoldedFact(std::string_view text) {
    std::string out;
    for (const text::TToken &w : text::Tokenize(text).words)
        (out += out.empty() ? "" : " ") += w.text;
    return out;
}

void JoinSenderFilters(std::vector<TFieldFilter> &fields, const std::map<std::string, std::string> &aliases) {
    if (aliases.empty())
        return;
    // Each group by the name it is shown as, its names folded.
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto &[name, as] : aliases) {
        std::vector<std::string> &group = groups[as];
        if (group.empty())
            group.push_back(FoldedFact(as));
        group.push_back(FoldedFact(name));
    }
    for (TFieldFilter &f : fields) {
        if (f.field != "sender" || f.match != TFieldFilter::TMatch::Contains)
            continue;
        for (const auto &[as, names] : groups) {
            const bool matched = std::any_of(names.begin(), names.end(),
                                             [&](const std::string &name) { return name.find(f.text) != std::string::npos; });
            if (!matched)
                continue;
            for (const std::string &name : names)
                if (name.find(f.text) == std::string::npos && std::find(f.also.begin(), f.also.end(), name) == f.also.end())
                    f.also.push_back(name);
        }
    }
}

}  // namespace search
