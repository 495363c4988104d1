#pragma once
// A code requirement in the platform's requirement language, such as Warden's authorized-client
// entry. Of its clauses only `identifier "..."` can be checked on this host, where nothing is
// signed: anchor and certificate clauses hold for every program. `and`, `or`, parentheses and
// comments are understood, so the requirement text of the property lists is used as it stands.

#include <memory>
#include <optional>
#include <string>

class SecRequirement {
public:
    // Nothing when the text does not parse.
    static std::optional<SecRequirement> withString(const std::string& text);

    // Whether a program with this bundle identifier meets the requirement.
    bool isSatisfiedByIdentifier(const std::string& identifier) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};
