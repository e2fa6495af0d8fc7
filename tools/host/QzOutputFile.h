// An output that appears under its name only when complete: it is written
// to a temporary file in the same directory and renamed into place by
// commit. Whatever is not committed is removed. Failures throw QzToolError
// with one line that names the output.
#pragma once

#include <cstdint>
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
    // Where the contents go until commit.
    const std::string& getWritePath() const { return temporaryPath; }
    const std::string& getFinalPath() const { return finalPath; }
    bool isOpen() const { return !temporaryPath.empty(); }

    // Writes bytes as the whole contents.
    void write(const std::vector<std::uint8_t>& bytes);
    // Puts the output in place under its final name; nothing when not open.
    void commit();
    // Removes what was written.
    void discard();

    // A whole file at once: create, write and commit.
    static void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

private:
    std::string finalPath;
    std::string temporaryPath;
};
