#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pdf {

class TPDFArray;
class TPDFDictionary;
class TPDFObject;
class TPDFResolver;

// What the page is drawn for: the event whose automatic states (the configuration's AS entries)
// apply to the layers.
enum class TPDFContentUsage { View, Print };

// The document's optional content (layers) as its default configuration sets them for one usage:
// which groups are on, and whether a group or membership dictionary that content, an XObject or an
// annotation names through OC is visible. Plain data once read, so it outlives the objects it was
// read from and serves renders on several threads; membership dictionaries are read when asked.
class TPDFOptionalContent {
public:
    // A layer of the configuration's Order, for a list of layers: a group, or a label over the
    // groups nested below it (objNum 0).
    struct TLayer {
        std::string name;
        int depth = 0;
        std::int32_t objNum = 0;
        bool on = true;
    };

    // Everything visible.
    TPDFOptionalContent() = default;
    // The catalog's OCProperties with its default configuration D for usage; everything visible
    // when the catalog has none.
    TPDFOptionalContent(const TPDFDictionary *catalog, TPDFResolver *resolver, TPDFContentUsage usage);

    // The OC entry of content (a reference to a group or a membership dictionary, or one written
    // in place): false when it hides what it marks. Groups the document does not list, and entries
    // that are neither, hide nothing. terms, when given, is set to the groups and terms of a
    // membership it read (at most kMaxExpressionTerms), for the caller's work count.
    bool Visible(TPDFObject *entry, TPDFResolver *resolver, int *terms = nullptr) const;
    // The groups listed, by object number, with their state.
    const std::unordered_map<std::int32_t, bool> &Groups() const { return groups_; }
    const std::vector<TLayer> &Order() const { return order_; }

    // Visibility expressions nest at most this deep and weigh at most this many terms together
    // (references may share an array many times over); past either a term counts as visible.
    static constexpr int kMaxExpressionDepth = 32;
    static constexpr int kMaxExpressionTerms = 4096;
    // Items read at most from the configuration altogether (groups, states, intents, order).
    static constexpr std::size_t kMaxRead = std::size_t{1} << 18;
    // Order entries read at most, and how deep.
    static constexpr std::size_t kMaxOrderEntries = 4096;
    static constexpr int kMaxOrderDepth = 32;

private:
    struct TExpressionWork {
        int terms = 0;
        bool passed = false;  // a bound was reached: the expression hides nothing
    };
    // The state of a group (an object number; unlisted groups are on).
    bool GroupOn(std::int32_t objNum) const;
    // The object number of a group entry (a reference, or the object it leads to); 0 when none.
    static std::int32_t GroupNumber(TPDFObject *entry, const TPDFObject *resolved);
    bool MembershipVisible(const TPDFDictionary &membership, TPDFResolver *resolver, TExpressionWork &work) const;
    bool Expression(TPDFObject *term, TPDFResolver *resolver, int depth, TExpressionWork &work) const;
    void ApplyAutoStates(const TPDFDictionary &config, TPDFResolver *resolver, TPDFContentUsage usage);
    void ReadOrder(const TPDFArray &order, TPDFResolver *resolver, int depth);

    std::unordered_map<std::int32_t, bool> groups_;
    std::vector<TLayer> order_;
    std::size_t readLeft_ = kMaxRead;  // while the configuration is read
};

}  // namespace pdf
