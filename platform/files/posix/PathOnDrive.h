#pragma once
// Platform-internal: a directory or file of a drive, as the host reaches it.

#include <cstddef>
#include <string>
#include <vector>

// A drive's directory (root) and the components below it: a directory the walk reads, a file a
// deletion takes.
struct CPathOnDrive {
    std::string root;
    std::vector<std::string> components;

    // The host path down to the first nComponents components, or all of them.
    std::string HostPath(std::size_t nComponents) const { return Joined(root, nComponents); }
    std::string HostPath() const { return HostPath(components.size()); }
    // The components below root, without it ("a/b"; empty for root itself).
    std::string Below() const { return Joined({}, components.size()); }
    // No less than the length of HostPath(nComponents): a separator counted before each component.
    std::size_t HostPathLengthBound(std::size_t nComponents) const
    {
        std::size_t nLength = root.size();
        for (std::size_t i = 0; i < nComponents; ++i)
            nLength += components[i].size() + 1;
        return nLength;
    }

private:
    // path, then components with a '/' before each where path does not end in one already.
    std::string Joined(std::string path, std::size_t nComponents) const
    {
        path.reserve(path.size() - root.size() + HostPathLengthBound(nComponents));
        for (std::size_t i = 0; i < nComponents; ++i) {
            if (!path.empty() && path.back() != '/')
                path += '/';
            path += components[i];
        }
        return path;
    }
};
