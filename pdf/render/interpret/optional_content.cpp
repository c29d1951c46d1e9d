/*
 * Reads a document's optional content configuration once into a map from group object numbers to
 * on or off, then answers whether content tagged with a group or membership dictionary is shown.
 * The constructor sets every listed group to the base state, applies the configuration's ON and
 * OFF lists and its automatic states, and turns on groups meant for other intents. It then
 * flattens the Order array into a display list. One budget, readLeft_, is shared by every item
 * read during construction and by ReadOrder, so a huge or looping document stops being read once
 * it runs out. Visible looks up a single group, or evaluates a membership dictionary through its
 * VE expression or its P policy.
 */
#include "pdf/render/interpret/optional_content.h"

#include <algorithm>
#include <string_view>

#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"

namespace pdf {

namespace {

std::string_view nameOf(const TPDFObject *obj) {
    const auto *name = pdf_cast<TPDFName>(obj);
    return name ? std::string_view(name->GetValue()) : std::string_view();
}

// The items of an entry that may be one object or an array of them, each as written; each item
// taken counts against left, and none are taken once it is used up.
std::vector<TPDFObject *> itemsOf(TPDFObject *entry, TPDFResolver *resolver, std::size_t &left) {
    std::vector<TPDFObject *> items;
    // The entry is resolved only to tell an array from a single item; items come back unresolved,
    // so a reference can still give GroupNumber its object number.
    TPDFObject *resolved = ResolveObject(entry, resolver);
    if (const auto *array = pdf_cast<TPDFArray>(resolved)) {
        // With left at 2 and a five-item array, two items come back and left ends at 0.
        for (int i = 0; i < array->GetCount() && left > 0; ++i, --left)
            items.push_back(array->GetItem(i));
    } else if (resolved && left > 0) {
        --left;
        items.push_back(entry);
    }
    return items;
}

// True when any item resolves to a name equal to wanted; items that are no name are passed over.
bool namesInclude(TPDFObject *entry, TPDFResolver *resolver, std::string_view wanted, std::size_t &left) {
    for (TPDFObject *item : itemsOf(entry, resolver, left))
        if (nameOf(ResolveObject(item, resolver)) == wanted)
            return true;
    return false;
}

// The intents an Intent entry names (a name or an array of them); View when it names none.
std::vector<std::string_view> intentsOf(TPDFObject *entry, TPDFResolver *resolver, std::size_t &left) {
    std::vector<std::string_view> intents;
    for (TPDFObject *item : itemsOf(entry, resolver, left))
        if (const std::string_view name = nameOf(ResolveObject(item, resolver)); !name.empty())
            intents.push_back(name);
    // An array holding only non-names also counts as naming none.
    if (intents.empty())
        intents.push_back("View");
    return intents;
}

// The usage categories whose states an event's automatic state sets.
struct TAutoState {
    // event is matched against the application's Event; category must appear in its Category and
    // is also the key read from a group's Usage; state is the key read inside that entry.
    TPDFContentUsage usage;
    std::string_view event, category, state;
};
// Only View and Print rules exist, so an automatic state for any other event changes nothing.
constexpr TAutoState kAutoStates[] = {
    {TPDFContentUsage::View, "View", "View", "ViewState"},
    {TPDFContentUsage::Print, "Print", "Print", "PrintState"},
};

// A membership dictionary's policy over its groups' states.
struct TPolicy {
    std::string_view name;
    bool wantOn;  // counts the groups that are on (else those off)
    bool all;     // all of them must be (else any)
};
// kPolicies[1], AnyOn, serves when P is absent or names none of these.
constexpr TPolicy kPolicies[] = {
    {"AllOn", true, true}, {"AnyOn", true, false}, {"AnyOff", false, false}, {"AllOff", false, true}};

}  // namespace

// The steps run in this order so that each later one overrides the earlier ones: base state,
// ON/OFF lists, automatic states, then the forced-on groups of other intents; Order is read last
// so its entries record the final states.
TPDFOptionalContent::TPDFOptionalContent(const TPDFDictionary *catalog, TPDFResolver *resolver,
                                         TPDFContentUsage usage) {
    const auto *properties =
        catalog ? pdf_cast<TPDFDictionary>(ResolveObject(catalog->GetValue("OCProperties"), resolver)) : nullptr;
    // With no properties, groups_ stays empty and Visible shows everything.
    if (!properties)
        return;
    const auto *config = pdf_cast<TPDFDictionary>(ResolveObject(properties->GetValue("D"), resolver));
    // Only OFF turns groups off by default; a missing configuration or BaseState, or any other
    // name, leaves them on.
    const bool baseOn = !config || nameOf(ResolveObject(config->GetValue("BaseState"), resolver)) != "OFF";
    const std::vector<std::string_view> intents = intentsOf(config ? config->GetValue("Intent") : nullptr, resolver, readLeft_);
    // A configuration intent of All makes every group take part.
    const bool allIntents = std::find(intents.begin(), intents.end(), "All") != intents.end();
    // A group meant for other intents than the configuration's plays no part: it hides nothing.
    std::vector<std::int32_t> elsewhere;
    for (TPDFObject *item : itemsOf(properties->GetValue("OCGs"), resolver, readLeft_)) {
        const auto *group = pdf_cast<TPDFDictionary>(ResolveObject(item, resolver));
        const std::int32_t number = GroupNumber(item, group);
        // A group written directly with no object number gives 0 and is left out of groups_, so
        // GroupOn treats it as on.
        if (!group || !number)
            continue;
        groups_.emplace(number, baseOn);
        const std::vector<std::string_view> own = intentsOf(group->GetValue("Intent"), resolver, readLeft_);
        // With configuration intents {View} and a group Intent of /Design, no intent matches and
        // the group is forced on below.
        if (!allIntents && std::none_of(own.begin(), own.end(), [&intents](std::string_view intent) {
                return std::find(intents.begin(), intents.end(), intent) != intents.end();
            }))
            elsewhere.push_back(number);
    }
    if (config) {
        // ON is applied before OFF, so a group listed in both ends off.
        for (const auto &[key, on] : {std::pair{"ON", true}, std::pair{"OFF", false}})
            for (TPDFObject *item : itemsOf(config->GetValue(key), resolver, readLeft_))
                if (const auto group = groups_.find(GroupNumber(item, nullptr)); group != groups_.end())
                    group->second = on;
        ApplyAutoStates(*config, resolver, usage);
    }
    for (const std::int32_t number : elsewhere)
        groups_[number] = true;
    if (const auto *order = config ? pdf_cast<TPDFArray>(ResolveObject(config->GetValue("Order"), resolver)) : nullptr)
        ReadOrder(*order, resolver, 0);
}

std::int32_t TPDFOptionalContent::GroupNumber(TPDFObject *entry, const TPDFObject *resolved) {
    if (const auto *ref = pdf_cast<TPDFIndRef>(entry))
        return ref->ObjNum();
    return resolved && resolved->IsIndirect() ? resolved->IndirectObjNum() : 0;
}

bool TPDFOptionalContent::GroupOn(std::int32_t objNum) const {
    const auto group = groups_.find(objNum);
    return group == groups_.end() || group->second;
}

void TPDFOptionalContent::ApplyAutoStates(const TPDFDictionary &config, TPDFResolver *resolver,
                                          TPDFContentUsage usage) {
    // Each item is one application dictionary; items that are no dictionary are skipped.
    for (TPDFObject *item : itemsOf(config.GetValue("AS"), resolver, readLeft_)) {
        const auto *application = pdf_cast<TPDFDictionary>(ResolveObject(item, resolver));
        if (!application)
            continue;
        const std::string_view event = nameOf(ResolveObject(application->GetValue("Event"), resolver));
        for (const TAutoState &rule : kAutoStates) {
            // Only the rule for this render's usage applies, and only when Event names it and
            // Category includes it; a print render takes /Event /Print with /Category [/Print].
            if (rule.usage != usage || rule.event != event ||
                !namesInclude(application->GetValue("Category"), resolver, rule.category, readLeft_))
                continue;
            for (TPDFObject *member : itemsOf(application->GetValue("OCGs"), resolver, readLeft_)) {
                const auto *group = pdf_cast<TPDFDictionary>(ResolveObject(member, resolver));
                const auto found = groups_.find(GroupNumber(member, group));
                // Groups missing from the OCGs list of the properties are ignored here.
                if (!group || found == groups_.end())
                    continue;
                const auto *uses = pdf_cast<TPDFDictionary>(ResolveObject(group->GetValue("Usage"), resolver));
                const auto *use = uses ? pdf_cast<TPDFDictionary>(ResolveObject(uses->GetValue(rule.category), resolver)) : nullptr;
                // A group whose Usage holds << /Print << /PrintState /OFF >> >> turns off for a
                // print render; any state other than ON or OFF leaves it as it was.
                const std::string_view state = use ? nameOf(ResolveObject(use->GetValue(rule.state), resolver)) : "";
                if (state == "ON" || state == "OFF")
                    found->second = state == "ON";
            }
        }
    }
}

// Each item read counts against readLeft_, and order_ stops growing at kMaxOrderEntries.
void TPDFOptionalContent::ReadOrder(const TPDFArray &order, TPDFResolver *resolver, int depth) {
    for (int i = 0; i < order.GetCount() && order_.size() < kMaxOrderEntries && readLeft_ > 0; ++i, --readLeft_) {
        TPDFObject *item = order.GetItem(i);
        TPDFObject *resolved = ResolveObject(item, resolver);
        if (const auto *nested = pdf_cast<TPDFArray>(resolved)) {
            // An array nested deeper than kMaxOrderDepth is skipped whole, and its items use none
            // of the budget.
            if (depth < kMaxOrderDepth)
                ReadOrder(*nested, resolver, depth + 1);
        } else if (const auto *label = pdf_cast<TPDFString>(resolved); label && i == 0 && depth > 0) {
            // A collection's label stands over its groups, one level up.
            order_.push_back({label->GetValue(), depth - 1, 0, true});
        } else if (const auto *group = pdf_cast<TPDFDictionary>(resolved)) {
            const auto *name = pdf_cast<TPDFString>(ResolveObject(group->GetValue("Name"), resolver));
            const std::int32_t number = GroupNumber(item, resolved);
            // A group with no Name string gets an empty name.
            order_.push_back({name ? name->GetValue() : std::string(), depth, number, GroupOn(number)});
        }
    }
}

// A missing entry, an entry that is no dictionary, or a document with no groups is shown. terms is
// set only for a membership dictionary.
bool TPDFOptionalContent::Visible(TPDFObject *entry, TPDFResolver *resolver, int *terms) const {
    if (groups_.empty() || !entry)
        return true;
    TPDFObject *resolved = ResolveObject(entry, resolver);
    const auto *dict = pdf_cast<TPDFDictionary>(resolved);
    if (!dict)
        return true;
    if (dict->GetTypeName() != "OCMD")
        return GroupOn(GroupNumber(entry, resolved));
    TExpressionWork work;
    const bool visible = MembershipVisible(*dict, resolver, work);
    if (terms)
        *terms = work.terms;
    return visible;
}

bool TPDFOptionalContent::MembershipVisible(const TPDFDictionary &membership, TPDFResolver *resolver,
                                            TExpressionWork &work) const {
    // VE takes precedence over P and OCGs whenever it resolves to an array. An expression cut off
    // by its limits counts as visible.
    if (TPDFObject *expression = membership.GetValue("VE"); pdf_cast<TPDFArray>(ResolveObject(expression, resolver))) {
        const bool visible = Expression(expression, resolver, 0, work);
        return visible || work.passed;
    }
    const std::string_view name = nameOf(ResolveObject(membership.GetValue("P"), resolver));
    const auto policy = std::find_if(std::begin(kPolicies), std::end(kPolicies),
                                     [name](const TPolicy &p) { return p.name == name; });
    const TPolicy &rule = policy != std::end(kPolicies) ? *policy : kPolicies[1];
    int counted = 0, wanted = 0;
    // This limit is local to the call and separate from readLeft_.
    std::size_t left = kMaxExpressionTerms;
    const std::vector<TPDFObject *> members = itemsOf(membership.GetValue("OCGs"), resolver, left);
    work.terms = static_cast<int>(members.size());
    for (TPDFObject *item : members) {
        TPDFObject *group = ResolveObject(item, resolver);
        // Nulls and references to objects that are gone are left out.
        if (!pdf_cast<TPDFDictionary>(group))
            continue;
        ++counted;
        wanted += GroupOn(GroupNumber(item, group)) == rule.wantOn ? 1 : 0;
    }
    // When no member resolves to a dictionary, the content is shown.
    if (counted == 0)
        return true;
    // For members A on and B off, AllOff counts wanted 1 of 2 and hides the content, while AnyOff
    // has wanted above 0 and shows it.
    return rule.all ? wanted == counted : wanted > 0;
}

bool TPDFOptionalContent::Expression(TPDFObject *term, TPDFResolver *resolver, int depth, TExpressionWork &work) const {
    // Once the term limit or depth limit is passed, passed is set and every later term stops.
    // MembershipVisible then shows the content even when a Not has flipped this true.
    if (++work.terms > kMaxExpressionTerms || depth > kMaxExpressionDepth) {
        work.passed = true;
        return true;
    }
    TPDFObject *resolved = ResolveObject(term, resolver);
    if (pdf_cast<TPDFDictionary>(resolved))
        return GroupOn(GroupNumber(term, resolved));
    const auto *array = pdf_cast<TPDFArray>(resolved);
    // A term that is neither a dictionary nor an array of at least two items counts as true.
    if (!array || array->GetCount() < 2)
        return true;
    const std::string_view op = nameOf(ResolveObject(array->GetItem(0), resolver));
    // Not reads only item 1; any further items are ignored.
    if (op == "Not")
        return !Expression(array->GetItem(1), resolver, depth + 1, work);
    if (op != "And" && op != "Or")
        return true;
    const bool all = op == "And";
    // And stops at the first false and Or at the first true, so for [/Or g1 g2] with g1 on, g2 is
    // never evaluated.
    for (int i = 1; i < array->GetCount() && !work.passed; ++i)
        if (Expression(array->GetItem(i), resolver, depth + 1, work) != all)
            return !all;
    return all;
}

}  // namespace pdf
