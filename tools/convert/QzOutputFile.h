// An output that appears under its name only when complete: it is written
// to a temporary file in the same directory and renamed into place by
// commit. Whatever is not committed is removed.
#pragma once

#include <string>

class QzOutputFile
{
public:
    QzOutputFile() = default;
    ~QzOutputFile();
    QzOutputFile(const QzOutputFile&) = delete;
    QzOutputFile& operator=(const QzOutputFile&) = delete;

    // Creates the temporary file for finalPath. Returns false with a reason.
    bool create(const std::string& finalPath, std::string& error);
    const std::string& getTemporaryPath() const { return temporaryPath; }
    const std::string& getFinalPath() const { return finalPath; }
    bool isOpen() const { return !temporaryPath.empty(); }

    // Renames the temporary file to the final name.
    bool commit(std::string& error);
    // Removes the temporary file.
    void discard();

private:
    std::string finalPath;
    std::string temporaryPath;
};
