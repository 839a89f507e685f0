#pragma once

// What may stand where a program expects a file: a FIFO (blocks an opening), /dev/zero (never ends), a
// folder, a link to nothing. Each is made under the name the place looks for.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

enum class FileNode
{
    Fifo,
    Device,   // a link to /dev/zero
    Folder,
    DanglingLink,
};

struct FileNodeCase
{
    FileNode node;
    const char *name;
};

inline constexpr FileNodeCase kFileNodes[] = {
    {FileNode::Fifo, "a FIFO"},
    {FileNode::Device, "/dev/zero"},
    {FileNode::Folder, "a folder"},
    {FileNode::DanglingLink, "a dangling link"},
};

// Puts the node at path, making its folder first.
inline void makeFileNode(FileNode node, const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    switch (node) {
    case FileNode::Fifo:
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case FileNode::Device:
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case FileNode::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case FileNode::DanglingLink:
        ASSERT_TRUE(QFile::link(path + QStringLiteral(".nowhere"), path));
        break;
    }
}

inline void removeFileNode(const QString &path)
{
    if (!QFile::remove(path))
        QDir(path).removeRecursively();
}
