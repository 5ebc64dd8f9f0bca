#pragma once

class FileSystem;

// The files the windows open: the machine's own, and drives through the disk service. Where
// a password is needed and no agent of the desktop runs to ask for it, the program's own
// agent asks in its own dialog, over the window that is active.
FileSystem& WindowFileSystem();
