#pragma once

#include <string>
#include <unordered_set>

// The names the files of one image folder get in the target folder. A name is kept as the
// image has it unless the target cannot hold it or it would meet another:
//   - "/" and control characters (bytes 1 to 31 and 127) become "_";
//   - an empty name, "." and ".." become "_", "_." and "_..";
//   - a name longer than 255 bytes is cut (between characters) to fit, its extension kept;
//   - a name given already in the folder, ignoring the case of A to Z, gets " (2)", " (3)"…
//     before its extension, so that case-insensitive targets keep both files.
class TargetNames {
public:
    // The name for imageName; changed tells whether it differs from it.
    std::string Give(const std::string& imageName, bool& changed);
    // Takes name as given (an existing file kept in the target, say).
    void Take(const std::string& name);

private:
    bool Taken(const std::string& name) const;

    std::unordered_set<std::string> m_taken; // folded to lower case
};

// name with text inserted before its extension: "photo.jpg", " (2)" gives "photo (2).jpg".
// Cut to fit 255 bytes where it would not.
std::string BeforeExtension(const std::string& name, const std::string& text);
