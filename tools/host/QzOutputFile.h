// An output of a tool, as the user named it. A regular file (or a new one)
// appears only when complete: it is written to a temporary file in the same
// folder and renamed into place by commit; what is not committed is
// removed. A symbolic link is followed: its target is written so, and the
// link stays. A pipe or character device (a terminal, /dev/null) is written
// straight through, without a temporary file, and never replaced; a
// directory, socket or block device is refused. Failures throw QzToolError
// with one line that names the output. A temporary file is listed with
// QzTemporaryFiles until it is renamed or removed, so that a signal that
// ends the run removes it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QzOutputFile
{
public:
    QzOutputFile() = default;
    ~QzOutputFile();
    QzOutputFile(const QzOutputFile&) = delete;
    QzOutputFile& operator=(const QzOutputFile&) = delete;

    // Prepares the output for finalPath.
    void create(const std::string& finalPath);
    // Where the contents go: the temporary file until commit, or the pipe or
    // device itself.
    const std::string& getWritePath() const { return writePath; }
    const std::string& getFinalPath() const { return finalPath; }
    bool isOpen() const { return !writePath.empty(); }
    // True when the output is a pipe or device, which can be written only
    // once, in order, and not read back or sought in.
    bool isDirect() const { return direct; }

    // Writes bytes as the whole contents.
    void write(const std::vector<std::uint8_t>& bytes);
    // Puts the output in place under its final name; nothing when not open.
    void commit();
    // Removes what was written to a temporary file.
    void discard();
    // The outputs of one run, complete, put in place together: each is
    // checked to be whole before the first is renamed; on a failure the
    // ones not yet in place are removed.
    static void commitAll(std::initializer_list<QzOutputFile*> outputs);

    // A whole file at once: create, write and commit.
    static void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

private:
    std::string finalPath;  // as the user gave it
    std::string targetPath; // the file it names, its links followed
    std::string writePath;
    bool direct = false;
};
