/*
 * Turns the text of a code requirement into a tree and tests a bundle identifier against it.
 * withString runs the text through tokenize, hands the tokens to Parser, and keeps the root only
 * if the parse used them all and an identifier clause is somewhere in the tree. A failed step
 * gives an empty optional or a null node, never a partial tree. The nodes are const once parsed,
 * and isSatisfiedByIdentifier walks them with evaluate.
 */
#include "platform/security/SecRequirement.hpp"

#include <cctype>
#include <vector>

// left and right are set for And and Or alone, identifier for Identifier alone. A fresh node is
// Unchecked, which is what clause returns for text it skips.
struct SecRequirement::Node {
    enum class Kind { And, Or, Identifier, Unchecked } kind = Kind::Unchecked;
    std::string identifier;
    std::shared_ptr<const Node> left, right;
};

namespace {
// Quoted text has a kind of its own, so a string that reads "and" is not taken for the operator.
struct Token {
    enum class Kind { Word, String, Open, Close, Other } kind;
    std::string text;
};

std::optional<std::vector<Token>> tokenize(const std::string& s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            auto end = s.find("*/", i + 2);
            if (end == std::string::npos) return std::nullopt;
            i = end + 2;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < s.size() && s[i] != '"') {
                // A backslash gives the next character as it is: "a\"b" becomes a"b.
                if (s[i] == '\\' && i + 1 < s.size()) ++i;
                text.push_back(s[i++]);
            }
            if (i >= s.size()) return std::nullopt;
            ++i;
            out.push_back({Token::Kind::String, text});
        } else if (c == '(' || c == ')') {
            out.push_back({c == '(' ? Token::Kind::Open : Token::Kind::Close, std::string(1, c)});
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            std::string text;
            // The dot may continue a word but not start one, so subject.OU is a single token.
            while (i < s.size() &&
                   (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.'))
                text.push_back(s[i++]);
            out.push_back({Token::Kind::Word, text});
        } else {
            // Brackets, "=", "[field...]" and the like belong to clauses that are not checked here.
            out.push_back({Token::Kind::Other, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

class Parser {
public:
    explicit Parser(std::vector<Token> t) : t_(std::move(t)) {}

    std::shared_ptr<const SecRequirement::Node> parse() {
        auto e = orExpr();
        // Tokens left over mean the text did not fit the grammar, as with a stray closing
        // parenthesis after a whole clause.
        if (!e || pos_ != t_.size()) return nullptr;
        return e;
    }

private:
    using NodePtr = std::shared_ptr<const SecRequirement::Node>;
    bool isWord(const char* w) const {
        return pos_ < t_.size() && t_[pos_].kind == Token::Kind::Word && t_[pos_].text == w;
    }

    NodePtr binary(SecRequirement::Node::Kind kind, NodePtr l, NodePtr r) {
        auto n = std::make_shared<SecRequirement::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // andExpr sits below orExpr, so "and" binds tighter: x or y and z becomes Or(x, And(y, z)).
    // Equal operators group from the left.
    NodePtr orExpr() {
        auto l = andExpr();
        while (l && isWord("or")) {
            ++pos_;
            auto r = andExpr();
            if (!r) return nullptr;
            l = binary(SecRequirement::Node::Kind::Or, l, r);
        }
        return l;
    }

    NodePtr andExpr() {
        auto l = clause();
        while (l && isWord("and")) {
            ++pos_;
            auto r = clause();
            if (!r) return nullptr;
            l = binary(SecRequirement::Node::Kind::And, l, r);
        }
        return l;
    }

    NodePtr clause() {
        if (pos_ >= t_.size()) return nullptr;
        if (t_[pos_].kind == Token::Kind::Open) {
            ++pos_;
            auto e = orExpr();
            if (!e || pos_ >= t_.size() || t_[pos_].kind != Token::Kind::Close) return nullptr;
            ++pos_;
            return e;
        }
        if (isWord("identifier")) {
            ++pos_;
            if (pos_ < t_.size() && t_[pos_].kind == Token::Kind::Other && t_[pos_].text == "=") ++pos_;
            if (pos_ >= t_.size() || t_[pos_].kind != Token::Kind::String) return nullptr;
            auto n = std::make_shared<SecRequirement::Node>();
            n->kind = SecRequirement::Node::Kind::Identifier;
            n->identifier = t_[pos_++].text;
            return n;
        }
        // A clause has to start with a word, so text such as "! identifier" is refused here rather
        // than skipped as unchecked.
        if (t_[pos_].kind != Token::Kind::Word || isWord("and") || isWord("or")) return nullptr;
        // Any other clause runs to the next "and", "or" or closing parenthesis at this level.
        int depth = 0;
        std::size_t start = pos_;
        // For anchor apple generic and identifier "x", three words are passed and the loop stops
        // on "and". Inside parentheses those words do not end the clause, and an unmatched closing
        // one is left for the caller.
        while (pos_ < t_.size()) {
            const Token& t = t_[pos_];
            if (t.kind == Token::Kind::Open) ++depth;
            if (t.kind == Token::Kind::Close) {
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && pos_ > start && (isWord("and") || isWord("or"))) break;
            ++pos_;
        }
        if (depth != 0) return nullptr;
        return std::make_shared<SecRequirement::Node>();
    }

    std::vector<Token> t_;
    std::size_t pos_ = 0;
};

bool evaluate(const SecRequirement::Node& n, const std::string& identifier) {
    switch (n.kind) {
    case SecRequirement::Node::Kind::And:
        return evaluate(*n.left, identifier) && evaluate(*n.right, identifier);
    case SecRequirement::Node::Kind::Or:
        return evaluate(*n.left, identifier) || evaluate(*n.right, identifier);
    case SecRequirement::Node::Kind::Identifier:
        return n.identifier == identifier;
    case SecRequirement::Node::Kind::Unchecked:
        return true;
    }
    return false;
}

bool namesIdentifier(const SecRequirement::Node& n) {
    if (n.kind == SecRequirement::Node::Kind::Identifier) return true;
    return (n.left && namesIdentifier(*n.left)) || (n.right && namesIdentifier(*n.right));
}
} // namespace

std::optional<SecRequirement> SecRequirement::withString(const std::string& text) {
    auto tokens = tokenize(text);
    if (!tokens) return std::nullopt;
    auto root = Parser(std::move(*tokens)).parse();
    // A requirement that names no identifier would admit every program here.
    if (!root || !namesIdentifier(*root)) return std::nullopt;
    SecRequirement r;
    r.root_ = std::move(root);
    return r;
}

bool SecRequirement::isSatisfiedByIdentifier(const std::string& identifier) const {
    // A default-made requirement has no root and accepts nothing. An empty identifier is turned
    // away first, since unchecked clauses would hold for it too.
    return root_ && !identifier.empty() && evaluate(*root_, identifier);
}
