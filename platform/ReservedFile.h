#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One file replaced in one step again and again by one holder, with the room for its next
// version taken on its disk ahead of time: a new version that fits that room is saved even
// when the disk has filled up meanwhile. Beside the file lies its spare, PATH.spare, whose
// room is taken when it is made; each new version is written into the spare, flushed and
// renamed over the file, so that a crash at any moment leaves the old version or the new one.
// A fresh spare is made right after, from the room the old version gave back.
//
// While the holder lives, the file and its spare carry its write lock, so that a second
// holder of the same path is told so before it changes anything. When path is a symbolic
// link, the file it ends at is the one replaced.
class ReservedFile {
public:
    enum class Claim {
        Held,   // this object holds the path
        Taken,  // another holder has it
        Failed, // no spare could be made there: Error() says why
    };

    explicit ReservedFile(std::string path) : m_path(std::move(path)) {}
    // Gives the path up: the spare goes, the file stays.
    ~ReservedFile();
    ReservedFile(ReservedFile&& other) noexcept;
    ReservedFile& operator=(ReservedFile&& other) noexcept;
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;

    // Takes the path for this object and makes the spare with room bytes.
    Claim Take(std::size_t room);

    // Makes content the file, then takes room bytes for the next version. False, with the
    // file as it was, when writing, flushing or renaming failed; Error() says why.
    bool Replace(std::string_view content, std::size_t room);

    const std::string& Path() const { return m_path; }
    // What the spare holds for the next version; 0 when it has none.
    std::size_t Room() const { return m_room; }
    // errno of the last call that failed.
    int Error() const { return m_error; }

private:
    Claim MakeSpare(std::size_t room);
    std::string SparePath() const { return m_path + ".spare"; }
    bool Failed();
    void Release();

    std::string m_path;
    int m_file = -1;  // the version at m_path this object found or made, locked
    int m_spare = -1; // locked too
    std::size_t m_room = 0;
    int m_error = 0;
};
