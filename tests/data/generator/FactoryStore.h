#pragma once

#include <string>
#include <vector>

// Reading the staged factory store in tests: its files, its sounds and its kits, with the
// measures the checks use. Independent of the generator's own code.
namespace FactoryStore
{
    // The staged factory store of this build.
    std::string Path();

    // Paths relative to `root` of the regular files below it whose names end in `suffix`, sorted.
    std::vector<std::string> FilesUnder(const std::string& root, const std::string& suffix);

    struct Wave
    {
        int rate = 0;
        std::vector<std::vector<double>> channels;
        std::size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
        // The channels averaged.
        std::vector<double> Mono() const;
    };
    // False when libsndfile cannot read the file.
    bool ReadWave(const std::string& path, Wave& wave);

    // Level of the loudest `seconds` of the signal, as RMS in dB (full scale 0 dB), after the
    // loudness meters' K-weighting when `weighted`.
    double LoudestRmsDb(const std::vector<double>& x, double seconds, bool weighted);

    // Spectral centroid in Hz of the first `frames` frames (Hann window).
    double CentroidHz(const std::vector<double>& x, std::size_t frames);

    // Frequency of the strongest spectral peak between `lowHz` and `highHz`, measured over
    // the frames [first, first + count), to a fraction of a hertz.
    double StrongestPeakHz(const std::vector<double>& x, std::size_t first, std::size_t count, double lowHz,
                           double highHz);

    struct Layer
    {
        double min = 0.0;
        double max = 1.0;
        double gain = 1.0;
        double pitch = 0.0;         // semitones
        std::string filesystemId;
        std::string path;
    };

    struct Pad
    {
        int id = -1;
        std::string name;
        double volume = 1.0;
        double gain = 1.0;
        int muteGroup = -1;
        std::vector<Layer> layers;
    };

    struct Kit
    {
        std::string name;
        bool writable = true;
        std::vector<Pad> pads;
    };
    // Reads a kit file on its own terms (XML), not through the program's kit reader.
    bool ReadKit(const std::string& path, Kit& kit, std::string& error);
}
