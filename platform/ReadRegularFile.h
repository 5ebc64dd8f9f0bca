#pragma once

#include <cstddef>
#include <string>

enum class FileReadState {
    Read,       // content holds the whole file
    Missing,    // nothing at the path
    NotRegular, // a folder, pipe, device or socket: never read
    TooLarge,   // longer than the limit the caller set
    Unreadable, // there, but opening or reading it failed
};

struct FileReadResult {
    FileReadState state = FileReadState::Missing;
    std::string content;
};

// Reads a whole regular file of at most maxBytes bytes. Never blocks on a pipe put in the
// file's place, and never holds more than maxBytes + 1 bytes, however long the file grows
// while it is read.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes);
