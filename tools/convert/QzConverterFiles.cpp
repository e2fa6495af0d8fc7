// The files of a conversion checked against each other before anything is
// read: no output may be one of the inputs, the offsets beside the bank, or
// another output.
#include "QzConverter.h"

#include "QzNoteOffsets.h"
#include "QzRunFiles.h"

void checkConverterFiles(const QzConvertOptions& options)
{
    QzRunFiles files;
    files.addInput(options.input, "the recording");
    for (const QzTrackOption& track : options.tracks)
        files.addInput(track.path, "--track");
    files.addInput(options.bankPath, "--bank");
    if (!options.bankPath.empty())
        files.addInput(noteOffsetsPathOf(options.bankPath), "the offsets beside the bank");
    files.addInput(options.presetPath, "--preset");
    files.addOutput(options.output, "-o");
    files.addOutput(options.csvPath, "--csv");
    files.addOutput(options.audioOutPath, "--audio-out");
    files.addOutput(options.saveBankPath, "--save-bank", "--bank");
    files.addOutput(options.savePresetPath, "--save-preset", "--preset");
    files.check();
}
