// The files one run of a tool reads and writes, checked before anything is
// read: no output may be an input or another output. Files are compared by
// what they are, not by how their paths are spelled: an existing file by its
// device and inode after its links are followed (./in.wav, $PWD/in.wav,
// sub/../in.wav and a link to in.wav are all in.wav); an output that does
// not exist yet by its folder's real path and its name. Pipes and character
// devices (/dev/null, a terminal) are written straight through and may be
// named more than once; standard input and output ("-") are not files.
#pragma once

#include <string>
#include <vector>

class QzRunFiles
{
public:
    // role names the file in a message: "the recording", "--bank",
    // "--save-preset"... An empty path is no file.
    void addInput(const std::string& path, const std::string& role);
    // An output may replace the input of role inPlaceOf: a settings file
    // read whole before anything is written, edited in place (--bank
    // my.fxb --save-bank my.fxb), as the output is renamed into place only
    // when complete.
    void addOutput(const std::string& path, const std::string& role,
                   const std::string& inPlaceOf = std::string());

    // Throws QzToolError with one line naming both files when an output is
    // an input or another output.
    void check() const;
    // The same as a result: false with the line in error.
    bool check(std::string& error) const;

private:
    struct Entry
    {
        std::string path;
        std::string role;
        bool output = false;
        std::string inPlaceOf;
    };
    std::vector<Entry> entries;
};
