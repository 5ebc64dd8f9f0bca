#pragma once

#include "platform/ForwardingFileSystem.h"

// The machine's files, with polkit's text agent (pkttyagent) started on the terminal for as
// long as a drive is asked for: polkit then asks for an administrator's password right
// there, as a terminal program should, also over SSH where no desktop dialog answers. Only
// where standard input is a terminal; elsewhere polkit asks whatever agent the session has.
class FilesAskingOnTerminal final : public ForwardingFileSystem {
public:
    FilesAskingOnTerminal() : ForwardingFileSystem(LocalFileSystem()) {}

    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override;
};
