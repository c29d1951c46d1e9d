/*
 * Finds the names a C++ source text declares at namespace and class level, with the line of each,
 * and splits text into identifiers. DeclarationsOf strips comments and preprocessor lines, then
 * walks the text with a stack of TScope entries. At declaration level it gathers characters into a
 * statement until ';' or '{'. TReader::Statement then records names through Add and reports what
 * the '{' opens. Bodies of functions, enums and initializers are only brace-counted. After a
 * class's or initializer's closing brace, the text up to ';' is skipped.
 */
#include "source/declarations.h"

#include "source/source_tree.h"

#include <cctype>
#include <set>

namespace sourcetree {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Words that stand where a declared name would but name nothing declared.
const std::set<std::string> kNotNames = {
    "alignas", "alignof", "decltype", "noexcept", "requires", "sizeof", "static_assert", "typeof", "__attribute__",
    "if", "for", "while", "switch", "return", "const", "void", "int", "auto", "bool", "char", "double", "float",
};

// Preprocessor lines (with their continuations) blanked, line breaks kept.
std::string WithoutPreprocessor(std::string text) {
    // Blanks each line whose first non-blank character is '#', and each line after one ending in a
    // backslash: "#define A \" followed by "  1" blanks both. Spaces replace the characters, so
    // indices and newlines, and with them line numbers, stay as in the input.
    bool inDirective = false;
    std::size_t lineStart = 0;
    // i runs to text.size() inclusive, so a last line without a trailing newline is still handled.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n')
            continue;
        const std::size_t first = text.find_first_not_of(" \t", lineStart);
        if (inDirective || (first != std::string::npos && first < i && text[first] == '#')) {
            // Read before the line is blanked: a trailing backslash carries the directive onto the
            // next line.
            inDirective = i > lineStart && text[i - 1] == '\\';
            for (std::size_t k = lineStart; k < i; ++k)
                text[k] = ' ';
        }
        lineStart = i + 1;
    }
    return text;
}

// Index past the bracketed run that opens at i ('(' ... ')', '<' ... '>', '[' ... ']').
std::size_t PastBracket(const std::string &s, std::size_t i, char open, char close) {
    // Only open and close are counted, so nested pairs balance: from the '(' at 1 in "f(a(b))" the
    // result is 7. Unbalanced input returns s.size().
    int depth = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == open)
            ++depth;
        else if (s[i] == close && --depth == 0)
            return i + 1;
    }
    return s.size();
}

std::size_t SkipSpace(const std::string &s, std::size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

std::string WordAt(const std::string &s, std::size_t i) {
    std::size_t end = i;
    while (end < s.size() && IsWordChar(s[end]))
        ++end;
    return s.substr(i, end - i);
}

// True for a word of two or more characters with a capital and no lowercase letter: "Q_OBJECT" and
// "K2" qualify, "X" and "TFoo" do not.
bool IsMacroName(const std::string &word) {
    bool letter = false;
    for (char c : word) {
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
        letter = letter || std::isupper(static_cast<unsigned char>(c));
    }
    return letter && word.size() > 1;
}

// Where the declaration proper starts: after templates' heads, access labels, attributes and
// macros (Q_OBJECT, Q_PROPERTY(...)).
std::size_t DeclarationStart(const std::string &s) {
    // Loops because prefixes stack. "template <class T> [[nodiscard]] static" stops at "static".
    // "public slots: void f" steps from "public" to "slots", then past its ':'.
    std::size_t i = SkipSpace(s, 0);
    while (i < s.size()) {
        const std::string word = WordAt(s, i);
        std::size_t next = SkipSpace(s, i + word.size());
        if (word == "template" && next < s.size() && s[next] == '<') {
            i = SkipSpace(s, PastBracket(s, next, '<', '>'));
        } else if (word == "public" || word == "private" || word == "protected" || word == "signals" ||
                   word == "Q_SIGNALS" || word == "slots" || word == "Q_SLOTS") {
            // A lone ':' ends the label; "::" means the word begins a qualified name, so the scan
            // stops there.
            if (next < s.size() && s[next] == ':' && (next + 1 >= s.size() || s[next + 1] != ':'))
                i = SkipSpace(s, next + 1);
            else if (WordAt(s, next) == "slots" || WordAt(s, next) == "Q_SLOTS")
                i = next;
            else
                break;
        } else if (!word.empty() && IsMacroName(word)) {
            // A macro with arguments is skipped together with its parentheses, a bare one alone.
            i = next < s.size() && s[next] == '(' ? SkipSpace(s, PastBracket(s, next, '(', ')')) : next;
        } else if (s.compare(i, 2, "[[") == 0) {
            i = SkipSpace(s, PastBracket(s, i, '[', ']'));
        } else {
            break;
        }
    }
    return i;
}

// The first '(' or '=' outside angle brackets from i on; npos when there is none.
std::size_t FirstParenOrAssign(const std::string &s, std::size_t i) {
    // Angle depth keeps "std::function<void(int)> f = g" from stopping at the inner '(', so the
    // '=' is returned. An '=' followed by '=' is passed over.
    int angles = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '<')
            ++angles;
        else if (c == '>' && angles > 0)
            --angles;
        else if (angles == 0 && (c == '(' || (c == '=' && (i + 1 >= s.size() || s[i + 1] != '='))))
            return i;
    }
    return std::string::npos;
}

// The (qualified) name that ends just before end: "TFoo::Bar", "~TFoo", "kTable".
std::string NameBefore(const std::string &s, std::size_t end, std::size_t &start) {
    // start receives the first index of the name, counted before leading colons are dropped. One
    // trailing pair of array bounds is stepped over: "int kTable[4] " gives "kTable", and "void
    // ::Global" gives "Global".
    std::size_t i = end;
    while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1])))
        --i;
    if (i > 0 && s[i - 1] == ']') {  // an array's bounds
        while (i > 0 && s[i - 1] != '[')
            --i;
        i = i > 0 ? i - 1 : 0;
    }
    const std::size_t last = i;
    while (i > 0 && (IsWordChar(s[i - 1]) || s[i - 1] == ':' || s[i - 1] == '~'))
        --i;
    start = i;
    std::string name = s.substr(i, last - i);
    while (name.starts_with(":"))
        name.erase(0, 1);
    return name;
}

// "TFoo::~TFoo" gives {"TFoo", "TFoo"}; empty parts, such as the one before a leading "::", are
// dropped.
std::vector<std::string> Components(const std::string &qualified) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= qualified.size()) {
        const std::size_t colon = qualified.find("::", from);
        std::string part = qualified.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (part.starts_with('~'))
            part.erase(0, 1);
        if (!part.empty())
            parts.push_back(part);
        if (colon == std::string::npos)
            break;
        from = colon + 2;
    }
    return parts;
}

// Only whole-word matches count: "final" is found in "void f() final" but not in "finalize".
bool HasWord(const std::string &s, const std::string &word) {
    for (std::size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1))
        if ((at == 0 || !IsWordChar(s[at - 1])) && (at + word.size() >= s.size() || !IsWordChar(s[at + word.size()])))
            return true;
    return false;
}

// One scope per open brace. declarations is false inside bodies whose text is only brace-counted.
// className is what an in-class constructor's name is compared with.
struct TScope {
    bool declarations = true;  // namespace or class level
    bool isClass = false;
    std::string className;
    bool endsStatement = true;  // false: its statement goes on to a ';' (a class, an initializer)
};

// What a statement ending in '{' opens; DeclarationsOf turns it into the new scope's flags.
enum class THead { Namespace, Class, Enum, Function, Other };

class TReader {
public:
    explicit TReader(std::vector<TDeclaration> &out) : out_(out) {}

    // One statement at namespace or class level, ending in ';' or in the '{' of a body; what it
    // opens, when it ends in '{'.
    THead Statement(const std::string &s, int line, const TScope &scope, bool opensBody) {
        // Cleared first, so OpenedClass reports only this statement's class.
        lastClass_.clear();
        const std::size_t begin = DeclarationStart(s);
        if (begin >= s.size())
            return THead::Other;
        const std::string first = WordAt(s, begin);
        // extern with a quote and no '(' or '=' is read like a namespace, so a brace after it
        // opens a scope whose declarations are read.
        if (first == "namespace" || (first == "extern" && s.find('"', begin) != std::string::npos &&
                                     FirstParenOrAssign(s, begin) == std::string::npos))
            return THead::Namespace;
        if (first == "class" || first == "struct" || first == "union" || first == "enum") {
            // A '(' or '=' means the class word belongs to a function or variable, as in "struct S
            // Make()"; nothing is recorded.
            if (FirstParenOrAssign(s, begin) != std::string::npos)
                return THead::Other;
            std::size_t i = SkipSpace(s, begin + first.size());
            // Steps past the "class" of "enum class", macro-like words and attributes to reach the
            // name.
            for (std::string word = WordAt(s, i); word == "class" || word == "struct" || IsMacroName(word) || s.compare(i, 2, "[[") == 0;
                 word = WordAt(s, i))
                i = s.compare(i, 2, "[[") == 0 ? SkipSpace(s, PastBracket(s, i, '[', ']')) : SkipSpace(s, i + word.size());
            const std::string name = WordAt(s, i);
            // "class TFoo;" only declares ahead what is defined elsewhere; a plain enum's values
            // are used without its name.
            const bool plainEnum = first == "enum" && WordAt(s, SkipSpace(s, begin + first.size())) != "class" &&
                                   WordAt(s, SkipSpace(s, begin + first.size())) != "struct";
            // Forward declarations (no body) and plain enums record nothing. The line is the
            // statement's line plus the newlines before the name.
            if (!name.empty() && opensBody && !plainEnum) {
                Add(name, line + Lines(s, i), true);
                lastClass_ = name;
            }
            return first == "enum" ? THead::Enum : THead::Class;
        }
        if (first == "using") {
            const std::size_t next = SkipSpace(s, begin + first.size());
            const std::string name = WordAt(s, next);
            // Only an alias "using X = ..." declares; "using namespace" and "using std::string"
            // record nothing.
            if (name != "namespace" && SkipSpace(s, next + name.size()) < s.size() && s[SkipSpace(s, next + name.size())] == '=')
                Add(name, line + Lines(s, next), true);
            return THead::Other;
        }
        if (first == "friend" || first == "typedef" || first == "static_assert" || HasWord(s, "operator"))
            return THead::Other;
        const std::size_t at = FirstParenOrAssign(s, begin);
        if (at != std::string::npos && s[at] == '(') {
            std::size_t start = 0;
            const std::string qualified = NameBefore(s, at, start);
            const std::vector<std::string> parts = Components(qualified);
            // Calls and macro invocations still return Function, so a following brace opens a body
            // that is only brace-counted.
            if (parts.empty() || kNotNames.contains(parts.back()) || IsMacroName(parts.back()))
                return THead::Function;
            // Destructors, constructors (out of line as "TFoo::TFoo" or inside their class),
            // overriders, and deleted or defaulted functions count as special.
            const bool special = qualified.find('~') != std::string::npos ||
                                 (parts.size() >= 2 && parts.back() == parts[parts.size() - 2]) ||
                                 (parts.size() == 1 && scope.isClass && parts.back() == scope.className) ||
                                 HasWord(s, "override") || HasWord(s, "final") || s.find("= delete") != std::string::npos ||
                                 s.find("= default") != std::string::npos;
            // Every component is recorded at the name's line; only the last one of a non-special
            // function is marked named. "void TFoo::Bar()" adds TFoo unnamed and Bar named.
            for (std::size_t k = 0; k < parts.size(); ++k)
                Add(parts[k], line + Lines(s, start), !special && k + 1 == parts.size());
            return THead::Function;
        }
        // Data members inside a class record nothing.
        if (scope.isClass || first == "return")
            return THead::Other;
        // A variable at namespace level: its name stands before '=', its bounds or its braces.
        std::size_t end = at == std::string::npos ? s.size() : at;
        if (const std::size_t brace = s.find('{', begin); at == std::string::npos && brace != std::string::npos)
            end = brace;
        std::size_t start = 0;
        const std::string name = NameBefore(s, end, start);
        // start > begin demands a type before the name, so a bare "Foo" statement records nothing.
        if (!name.empty() && name.find("::") == std::string::npos && !kNotNames.contains(name) && !IsMacroName(name) &&
            start > begin)
            Add(name, line + Lines(s, start), true);
        return THead::Other;
    }

    // The class whose body the last statement opened ("" for any other).
    const std::string &OpenedClass() const { return lastClass_; }

private:
    static int Lines(const std::string &s, std::size_t upTo) {
        int lines = 0;
        for (std::size_t k = 0; k < upTo && k < s.size(); ++k)
            lines += s[k] == '\n';
        return lines;
    }
    void Add(const std::string &name, int line, bool named) {
        // Empty names and names starting with a digit are dropped.
        if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])))
            out_.push_back({name, line, named});
    }

    std::vector<TDeclaration> &out_;
    std::string lastClass_;  // the class the last statement opened, if any
};

}  // namespace

std::vector<TDeclaration> DeclarationsOf(const std::string &input) {
    const std::string text = WithoutPreprocessor(WithoutComments(input));
    std::vector<TDeclaration> found;
    TReader reader(found);
    // The outermost scope is namespace level and is never popped, so a stray '}' is ignored.
    std::vector<TScope> scopes = {{}};
    std::string statement;
    // statementLine is the line of the statement's first non-blank character.
    int line = 1, statementLine = 1;
    bool skipToSemicolon = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A run reported by LiteralEnd is taken whole. Its newlines are counted and, at
        // declaration level, it joins the statement, so braces and semicolons inside it are never
        // read as structure.
        if (const std::size_t end = LiteralEnd(text, i); end != i) {
            for (std::size_t k = i; k < end; ++k)
                line += text[k] == '\n';
            if (scopes.back().declarations)
                statement += text.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '\n')
            ++line;
        // Inside bodies only braces matter. Closing a body whose statement goes on arms
        // skipToSemicolon for the level outside.
        if (!scopes.back().declarations) {
            if (c == '{') {
                scopes.push_back({false, false, {}, true});
            } else if (c == '}' && scopes.size() > 1) {
                skipToSemicolon = !scopes.back().endsStatement;
                scopes.pop_back();
            }
            continue;
        }
        if (skipToSemicolon) {
            // What follows a class's or an initializer's braces belongs to the statement read.
            if (c == '{')
                scopes.push_back({false, false, {}, false});
            // A '{' here, as in "} table[] = {", pushes an initializer scope and stops the skip;
            // that scope's '}' re-arms it until ';'.
            skipToSemicolon = c != ';' && c != '{';
            continue;
        }
        // For '{', namespace and class bodies are read and other bodies only brace-counted. Only
        // namespace and function bodies end their statement at '}'.
        if (c == ';' || c == '{') {
            const THead head = reader.Statement(statement, statementLine, scopes.back(), c == '{');
            if (c == '{')
                scopes.push_back({head == THead::Namespace || head == THead::Class, head == THead::Class,
                                  reader.OpenedClass(), head == THead::Namespace || head == THead::Function});
            statement.clear();
        } else if (c == '}') {
            if (scopes.size() > 1) {
                skipToSemicolon = !scopes.back().endsStatement;
                scopes.pop_back();
            }
            statement.clear();
        } else {
            // A statement restarts at its first visible character, which drops leading whitespace
            // and fixes statementLine.
            if (statement.find_first_not_of(" \t\n") == std::string::npos && !std::isspace(static_cast<unsigned char>(c))) {
                statement.clear();
                statementLine = line;
            }
            statement += c;
        }
    }
    return found;
}

// Works on the text as given, comments and literals included. Every run of word characters not
// starting with a digit is kept: "a1 = 2b + _c" gives a1 and _c.
std::vector<std::string> IdentifiersOf(const std::string &text) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsWordChar(text[end]))
            ++end;
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

}  // namespace sourcetree
