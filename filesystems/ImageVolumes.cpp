/*
 * Splits an image into volumes and holds the rules for reading their folders: which names are not
 * the user's, how many bytes a file can claim, and how a folder is opened. Sizes come from tables
 * that may be damaged, so block counts are turned into bytes with saturating products, and a
 * folder's claimed size is held against BytesHeld before the library may act on it. The functions
 * keep no state of their own, but those that open something clear the library's error state
 * afterwards.
 */
#include "filesystems/ImageVolumes.h"

#include "filesystems/SaturatingMath.h"
#include "filesystems/TskHandles.h"

#include <algorithm>
#include <cstring>

PartitionLayout FindVolumes(TSK_IMG_INFO& image) {
    PartitionLayout layout;
    // A GPT disk also carries a protective DOS table; asked for any kind, the library finds
    // both and drops one without freeing it. Asking for GPT first avoids that.
    TskVolumeSystem table(tsk_vs_open(&image, 0, TSK_VS_TYPE_GPT));
    layout.gpt = table != nullptr;
    if (!table)
        table.reset(tsk_vs_open(&image, 0, TSK_VS_TYPE_DETECT));
    // The GPT attempt fails on every disk without one, and its error must not be taken for that of
    // a later call.
    tsk_error_reset();
    if (!table) {
        // Number 0 marks the image taken as one volume; partitions count from 1.
        layout.volumes.push_back({0, image.size, 0});
        return layout;
    }
    std::int32_t number = 0;
    for (const TSK_VS_PART_INFO* part = table->part_list; part != nullptr; part = part->next) {
        // The table counts in its own blocks: a start of 2048 with blocks of 512 bytes is byte
        // 1,048,576.
        const std::int64_t offset = SaturatingProduct(part->start, table->block_size);
        const std::int64_t length = SaturatingProduct(part->len, table->block_size);
        // Only allocated parts take a number, so gaps and table areas between partitions do not
        // shift the count. Parts that are neither allocated nor metadata are left out of the
        // layout.
        if ((part->flags & TSK_VS_PART_FLAG_ALLOC) != 0)
            layout.volumes.push_back({offset, length, ++number});
        else if ((part->flags & TSK_VS_PART_FLAG_META) != 0)
            layout.tables.push_back({offset, length});
    }
    return layout;
}

FileSystemKind KindOf(TSK_FS_TYPE_ENUM type) {
    switch (type) {
    case TSK_FS_TYPE_FAT12:
        return FileSystemKind::Fat12;
    case TSK_FS_TYPE_FAT16:
        return FileSystemKind::Fat16;
    case TSK_FS_TYPE_FAT32:
        return FileSystemKind::Fat32;
    case TSK_FS_TYPE_EXFAT:
        return FileSystemKind::ExFat;
    case TSK_FS_TYPE_NTFS:
        return FileSystemKind::Ntfs;
    case TSK_FS_TYPE_EXT2:
        return FileSystemKind::Ext2;
    case TSK_FS_TYPE_EXT3:
        return FileSystemKind::Ext3;
    case TSK_FS_TYPE_EXT4:
        return FileSystemKind::Ext4;
    case TSK_FS_TYPE_ISO9660:
        return FileSystemKind::Iso9660;
    case TSK_FS_TYPE_HFS:
        return FileSystemKind::HfsPlus;
    default:
        return FileSystemKind::Other;
    }
}

bool IsFolderLink(const TSK_FS_NAME& name, TSK_INUM_T folder) {
    // A "." that carries the folder's own address is accepted even if its type is damaged. For
    // ".." the parent's address is not known here, so the type alone decides.
    if (std::strcmp(name.name, ".") == 0)
        return name.meta_addr == folder || TSK_FS_IS_DIR_NAME(name.type);
    return std::strcmp(name.name, "..") == 0 && TSK_FS_IS_DIR_NAME(name.type);
}

bool IsFileSystemsOwnName(const TSK_FS_INFO& fileSystem, const TSK_FS_NAME& name,
                          TSK_INUM_T folder) {
    // NTFS and HFS+ keep their own files among the first entries of the root folder.
    constexpr TSK_INUM_T lastOwnEntry = 15;
    if (name.type == TSK_FS_NAME_TYPE_VIRT || name.type == TSK_FS_NAME_TYPE_VIRT_DIR)
        return true;
    // Beyond virtual entries, only root folder names starting with '$' can be the file system's
    // own; a "$MFT" in a subfolder is a user's file.
    if (folder != fileSystem.root_inum || name.name[0] != '$')
        return false;
    // exFAT keeps its allocation bitmap and up-case table as entries of the root folder; the
    // library names them, and no name of a file there begins with '$' and is in capitals.
    if (fileSystem.ftype == TSK_FS_TYPE_EXFAT)
        return std::strcmp(name.name, "$ALLOC_BITMAP") == 0 ||
               std::strcmp(name.name, "$UPCASE_TABLE") == 0 ||
               std::strcmp(name.name, "$VOLUME_GUID") == 0 ||
               std::strcmp(name.name, "$EMPTY_VOLUME_LABEL") == 0 ||
               std::strcmp(name.name, "$TEX_FAT") == 0 ||
               std::strcmp(name.name, "$ACCESS_CONTROL_TABLE") == 0;
    const bool keepsOwnFiles =
        TSK_FS_TYPE_ISNTFS(fileSystem.ftype) || TSK_FS_TYPE_ISHFS(fileSystem.ftype);
    // The address separates them from a user's file: "$notes" in an NTFS root folder at address 40
    // is listed.
    return keepsOwnFiles && name.meta_addr <= lastOwnEntry;
}

std::int64_t BytesHeld(const TSK_FS_INFO& fileSystem) {
    const std::int64_t blocks = SaturatingProduct(fileSystem.block_count, fileSystem.block_size);
    if (fileSystem.img_info == nullptr)
        return blocks;
    // An image cut short holds less than the file system claims. With 4,096,000 bytes of blocks
    // starting at 1,048,576 in an image of 3,145,728 bytes, the result is 2,097,152. A file system
    // starting past the image's end gives 0.
    return std::min(blocks,
                    std::max<std::int64_t>(fileSystem.img_info->size - fileSystem.offset, 0));
}

TskDirectory OpenFolder(TSK_FS_INFO& fileSystem, TSK_INUM_T address) {
    const TskFile folder(tsk_fs_file_open_meta(&fileSystem, nullptr, address));
    tsk_error_reset();
    // Only a size that was read and is impossible stops here. If the metadata cannot be opened,
    // the attempt below decides.
    if (folder && folder->meta != nullptr &&
        (folder->meta->size < 0 || folder->meta->size > BytesHeld(fileSystem)))
        return nullptr;
    TskDirectory opened(tsk_fs_dir_open_meta(&fileSystem, address));
    tsk_error_reset();
    return opened;
}

bool HasPlainBlocks(const TSK_FS_INFO& fileSystem) {
    // A block size of zero is refused too, as no position can be counted in such blocks.
    return fileSystem.block_size != 0 && fileSystem.block_pre_size == 0 &&
           fileSystem.block_post_size == 0;
}
