#pragma once
#include <string>

// The folder tree a table server serves, and the mapping of the names clients send into it.
// A name is "?:\" followed by a path in the tree with '\' separators (a drive such as "C:"
// as its first component is dropped); anything else, a ".." component and anything that
// resolves outside the tree through a symbolic link are refused. Components match without
// regard to case.
class ServedTree {
public:
    // False (with a reason) when the root is not an existing folder.
    bool Init(const std::string &root, std::string &why);
    const std::string &Root() const { return root_; }

    // The path in the tree for a client's name: 0, or an errno value (EACCES for a name
    // that leaves the tree, EINVAL for an empty one) with the reason.
    int Map(const std::string &name, std::string &path, std::string &why) const;
    // True when the path, with every symbolic link in the part of it that exists resolved,
    // lies inside the tree.
    bool Inside(const std::string &path) const;

private:
    std::string root_; // real path, no trailing '/'
};
